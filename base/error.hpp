#pragma once

#include <expected>
#include <string>
#include <utility>

namespace larkspan {

// An error travels as a value: the text is what reaches the user, the page or stderr.
struct Error {
    std::string message;
};

template <class T>
using Result = std::expected<T, Error>;

inline std::unexpected<Error> fail(std::string message) {
    return std::unexpected<Error>(Error{std::move(message)});
}

}  // namespace larkspan
