#pragma once

#include <string_view>

namespace larkspan::bridge {

// Matches `text` against a glob pattern: "*" any run of characters, "?" one
// character, "[abc]" / "[a-z]" / "[!a-z]" one character of (or not of) a set,
// "\x" the character x. Everything else matches itself, so "main" matches
// only "main". A pattern that does not compile (an unclosed "[") matches
// nothing.
bool glob_matches(std::string_view pattern, std::string_view text);

}  // namespace larkspan::bridge
