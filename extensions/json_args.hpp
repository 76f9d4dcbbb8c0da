#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include <boost/json/value.hpp>

#include "bridge/invoke.hpp"
#include "shell/error.hpp"

namespace larkspan::extensions {

// Reads one key of a command's JSON arguments, failing with the bridge's
// "invalid args `{}` for command `{}`: {}" texts.
class JsonArgs {
public:
    JsonArgs(std::string_view command, const bridge::Body& body) : command_(command), body_(body) {}

    Result<boost::json::value> required(std::string_view key) const;
    // Null when absent.
    Result<boost::json::value> optional(std::string_view key) const;
    Result<std::string> required_string(std::string_view key) const;
    Result<std::uint32_t> required_u32(std::string_view key) const;

private:
    std::unexpected<Error> invalid(std::string_view key, std::string_view reason) const;

    std::string command_;
    const bridge::Body& body_;
};

}  // namespace larkspan::extensions
