#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.hpp"
#include "opener/call_scope.hpp"
#include "opener/glob.hpp"
#include "opener/scope_path.hpp"

namespace larkspan::opener {

// The file-system scope of one open_path call: glob patterns built from the
// call's path entries, matched case-insensitively with wildcards that stay
// inside one path component.
class PathScope {
  public:
    // Resolves every path entry again and compiles its patterns; a pattern
    // that does not compile fails the call with the compiler's text.
    static Result<PathScope> build(const CallScope& scope, const BaseDirectoryResolver& resolver);

    // Whether `requested` (compared in the form `comparable_path` gives) is
    // matched by no denied pattern and by some allowed one.
    bool allows(std::string_view requested, bool require_literal_leading_dot) const;

    const std::vector<GlobPattern>& allowed() const { return allowed_; }
    const std::vector<GlobPattern>& denied() const { return denied_; }

  private:
    std::vector<GlobPattern> allowed_;
    std::vector<GlobPattern> denied_;
};

// The pattern texts a scope path stands for: its normalised text, and the
// canonical form of its longest existing prefix followed by the remaining
// components (so "/link/**" also covers the folder the link points to).
std::vector<std::string> scope_pattern_texts(std::string_view path);

// The requested path as it is compared: a symbolic link is read once (a
// relative target is taken from the link's folder), an existing result is
// canonicalised, then its components are normalised. No value when the link
// cannot be read, the path cannot be canonicalised, or a path that does not
// exist holds a ".." component.
std::optional<std::string> comparable_path(std::string_view requested);

// Whether some allowed path entry lets the page name `with` (any entry, not
// necessarily the one whose pattern matched).
bool program_allowed(const CallScope& scope, const std::optional<std::string>& with);

}  // namespace larkspan::opener
