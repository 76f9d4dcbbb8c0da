/*
 * Decides for each wrong-key request whether to print, using a single counter that only grows.
 */
#include "bridge/wrong_key_log.hpp"

#include <bit>

#include <fmt/format.h>

namespace larkspan::bridge {

std::optional<std::string> WrongKeyLog::next() {
    const std::uint64_t count = ++count_;
    constexpr std::string_view line =
        "larkspan: ignored a bridge request that carried a wrong __KAVRA_INVOKE_KEY__ value";
    if (count < lines_in_full) return fmt::format("{}\n", line);
    if (count == lines_in_full) return fmt::format("{}; further ones are only counted\n", line);
    // Count 5 ends the full lines; 6 to 15 are silent, then 16, 32, 64 and so on each print the
    // total.
    if (count < 16 || !std::has_single_bit(count)) return std::nullopt;
    return fmt::format(
        "larkspan: ignored {} bridge requests that carried a wrong __KAVRA_INVOKE_KEY__ value\n",
        count);
}

}  // namespace larkspan::bridge
