#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace larkspan::bridge {

// What to write on standard error for requests with a wrong invoke key. Any
// page can send them by the thousand, so only the first few get a line each;
// after that a running count is written at every power of two (16, 32, ...).
// No line holds a key.
class WrongKeyLog {
  public:
    static constexpr std::uint64_t lines_in_full = 5;

    // The line for the next such request, or nullopt when it is only counted.
    std::optional<std::string> next();

  private:
    std::uint64_t count_ = 0;
};

}  // namespace larkspan::bridge
