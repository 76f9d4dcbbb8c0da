#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <boost/json/value.hpp>

namespace larkspan::bridge {

// Which pages a grant applies to: the shell's own local pages, or remote pages
// whose URL matches a URL pattern.
struct OriginKind {
    enum class Kind { local, remote };
    Kind kind = Kind::local;
    std::string url_pattern;  // remote only
};

// One entry of a command's allowed (or denied) list.
struct CommandGrant {
    std::optional<std::uint64_t> scope_id;
    std::vector<std::string> window_patterns;
    std::vector<std::string> webview_patterns;
    OriginKind origin;
};

// The allow and deny values of a scope, as stored in the capability data.
struct ScopeLists {
    std::vector<boost::json::value> allow;
    std::vector<boost::json::value> deny;
};

}  // namespace larkspan::bridge
