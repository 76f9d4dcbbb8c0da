/*
 * Verifies command access control. make_manifest_table builds per-plugin permission manifests.
 * make_capability_set turns their defaults into grants keyed by full command name. check_access
 * looks a command up, filters its grants by window or webview label glob and by request origin,
 * and lets a matching denial refuse. classify_origin decides whether a page counts as local, and
 * glob_matches and url_pattern_matches do the label and remote-origin matching. Product data is
 * compared with hand-written name lists, and a built fixture set covers rules the product grant
 * leaves unused.
 */
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <boost/json/serialize.hpp>
#include <boost/url/parse.hpp>

#include "base/origin.hpp"
#include "bridge/capability_set.hpp"
#include "bridge/check_access.hpp"
#include "bridge/glob.hpp"
#include "bridge/request_origin.hpp"
#include "bridge/url_pattern.hpp"
#include "tests/unit/case_name.hpp"

namespace larkspan::bridge {
namespace {

// Dereferences the parse result unchecked, so every URL passed in must parse as an absolute URI.
boost::urls::url url(std::string_view text) {
    return *boost::urls::parse_uri(text);
}

// The granted names, written out independently of the manifest data.
std::set<std::string> expected_allowed_names() {
    // Each name joins a plugin prefix and a command with '|'. The lists are spelled out by hand,
    // so a change in the manifest data shows up as a set difference.
    const std::vector<std::pair<std::string, std::vector<std::string>>> by_prefix = {
        {"plugin:app|",
         {"bundle_type", "identifier", "name", "register_listener", "remove_listener",
          "supports_multiple_windows", "kavra_version", "version"}},
        {"plugin:event|", {"emit", "emit_to", "listen", "unlisten"}},
        {"plugin:image|", {"from_bytes", "from_path", "new", "rgba", "size"}},
        {"plugin:menu|",
         {"append",
          "create_default",
          "get",
          "insert",
          "is_checked",
          "is_enabled",
          "items",
          "new",
          "popup",
          "prepend",
          "remove",
          "remove_at",
          "set_accelerator",
          "set_as_app_menu",
          "set_as_help_menu_for_nsapp",
          "set_as_window_menu",
          "set_as_windows_menu_for_nsapp",
          "set_checked",
          "set_enabled",
          "set_icon",
          "set_text",
          "text"}},
        {"plugin:opener|", {"open_url", "reveal_item_in_dir"}},
        {"plugin:path|",
         {"basename", "dirname", "extname", "is_absolute", "join", "normalize", "resolve",
          "resolve_directory"}},
        {"plugin:resources|", {"close"}},
        {"plugin:tray|",
         {"get_by_id", "new", "remove_by_id", "set_icon", "set_icon_as_template",
          "set_icon_with_as_template", "set_menu", "set_show_menu_on_left_click",
          "set_temp_dir_path", "set_title", "set_tooltip", "set_visible"}},
        {"plugin:webview|",
         {"get_all_webviews", "internal_toggle_devtools", "webview_position", "webview_size"}},
        {"plugin:window|",
         {"activity_name",      "available_monitors", "current_monitor", "cursor_position",
          "get_all_windows",    "inner_position",     "inner_size",      "internal_toggle_maximize",
          "is_always_on_top",   "is_closable",        "is_decorated",    "is_enabled",
          "is_focused",         "is_fullscreen",      "is_maximizable",  "is_maximized",
          "is_minimizable",     "is_minimized",       "is_resizable",    "is_visible",
          "monitor_from_point", "outer_position",     "outer_size",      "primary_monitor",
          "scale_factor",       "scene_identifier",   "theme",           "title"}},
    };
    std::set<std::string> names;
    for (const auto& [prefix, commands] : by_prefix) {
        for (const auto& command : commands) names.insert(prefix + command);
    }
    return names;
}

TEST(BridgeCapabilitySet, GrantsExactlyTheDefaultCommandsToMainForLocalPages) {
    const CapabilitySet caps = make_capability_set();
    const auto expected = expected_allowed_names();
    // Per prefix the counts are 8, 4, 5, 22, 2, 8, 1, 12, 4 and 28, which sum to 94; this guards
    // the hand-written lists themselves.
    ASSERT_EQ(expected.size(), 94u);

    std::set<std::string> actual;
    for (const auto& [name, grants] : caps.allowed_commands) {
        actual.insert(name);
        // Each granted name has exactly one grant: no scope, window pattern main only, no webview
        // patterns, local origin kind. A second grant for a name would fail here.
        ASSERT_EQ(grants.size(), 1u) << name;
        const CommandGrant& grant = grants.front();
        EXPECT_FALSE(grant.scope_id.has_value()) << name;
        EXPECT_EQ(grant.window_patterns, std::vector<std::string>{"main"}) << name;
        EXPECT_TRUE(grant.webview_patterns.empty()) << name;
        EXPECT_EQ(grant.origin.kind, OriginKind::Kind::local) << name;
    }
    EXPECT_EQ(actual, expected);
    EXPECT_TRUE(caps.denied_commands.empty());
    EXPECT_TRUE(caps.command_scopes.empty());
    // The default set has no app manifest, denials or per-command scopes.
    EXPECT_FALSE(caps.app_manifest_present);
}

TEST(BridgeCapabilitySet, OpenerGlobalScopeAllowsTheDefaultUrlsInOrder) {
    const CapabilitySet caps = make_capability_set();
    ASSERT_EQ(caps.global_scopes.size(), 1u);
    const Scope& opener = caps.global_scopes.at("opener");
    std::vector<std::string> allow;
    for (const auto& value : opener.allow) allow.push_back(boost::json::serialize(value));
    // Values are compared after serialize, so both the order of entries and the exact text of each
    // entry matter.
    EXPECT_EQ(allow, (std::vector<std::string>{R"({"url":"mailto:*"})", R"({"url":"tel:*"})",
                                               R"({"url":"http://*"})", R"({"url":"https://*"})"}));
    EXPECT_TRUE(opener.deny.empty());
}

TEST(BridgeManifestTable, HasTheKeysCommandCountsAndPermissionPairs) {
    const ManifestTable table = make_manifest_table();
    // Counts are commands per manifest, and each command has one allow and one deny permission.
    // core:window therefore holds 78 of each, while only 28 window commands are granted.
    const std::map<std::string, std::size_t> command_counts = {
        {"core:app", 15},    {"core:event", 4},     {"core:image", 5}, {"core:menu", 22},
        {"core:path", 8},    {"core:resources", 1}, {"core:tray", 12}, {"core:webview", 18},
        {"core:window", 78}, {"opener", 3}};
    std::set<std::string> keys;
    for (const auto& [key, manifest] : table) keys.insert(key);
    std::set<std::string> expected_keys{"core"};
    for (const auto& [key, count] : command_counts) expected_keys.insert(key);
    EXPECT_EQ(keys, expected_keys);

    // The bare core key carries no permissions of its own; its role is its list of default sets,
    // checked below.
    EXPECT_TRUE(table.at("core").permissions.empty());
    for (const auto& [key, count] : command_counts) {
        const PermissionManifest& manifest = table.at(key);
        std::set<std::string> allowed, denied;
        for (const auto& [id, permission] : manifest.permissions) {
            // allow-default-urls grants a URL scope rather than a command, so it is exempt from
            // the one-command rule.
            if (id == "allow-default-urls") continue;
            ASSERT_EQ(permission.allowed_commands.size() + permission.denied_commands.size(), 1u)
                << id;
            const bool allows = !permission.allowed_commands.empty();
            const std::string& command =
                allows ? permission.allowed_commands.front() : permission.denied_commands.front();
            std::string suffix = command;
            std::ranges::replace(suffix, '_', '-');
            // The id comes from the command with underscores turned into hyphens, e.g.
            // reveal_item_in_dir gives allow-reveal-item-in-dir.
            EXPECT_EQ(id, (allows ? "allow-" : "deny-") + suffix);
            (allows ? allowed : denied).insert(command);
        }
        EXPECT_EQ(allowed.size(), count) << key;
        // Equal allow and deny sets mean every command can be both granted and refused, with none
        // present on only one side.
        EXPECT_EQ(allowed, denied) << key;
    }
}

TEST(BridgeManifestTable, DefaultSetsNameTheGrantedPermissions) {
    const ManifestTable table = make_manifest_table();
    // The comparison is order-sensitive, so the order in which sub-manifest defaults are named is
    // fixed.
    EXPECT_EQ(table.at("core").default_permissions,
              (std::vector<std::string>{
                  "core:path:default", "core:event:default", "core:window:default",
                  "core:webview:default", "core:app:default", "core:image:default",
                  "core:resources:default", "core:menu:default", "core:tray:default"}));
    EXPECT_EQ(table.at("core:app").default_permissions,
              (std::vector<std::string>{"allow-version", "allow-name", "allow-kavra-version",
                                        "allow-identifier", "allow-bundle-type",
                                        "allow-register-listener", "allow-remove-listener",
                                        "allow-supports-multiple-windows"}));
    EXPECT_EQ(table.at("core:webview").default_permissions,
              (std::vector<std::string>{"allow-get-all-webviews", "allow-webview-position",
                                        "allow-webview-size", "allow-internal-toggle-devtools"}));
    // 28 matches the count of plugin:window commands in the expected granted names.
    EXPECT_EQ(table.at("core:window").default_permissions.size(), 28u);
    EXPECT_EQ(table.at("opener").default_permissions,
              (std::vector<std::string>{"allow-open-url", "allow-reveal-item-in-dir",
                                        "allow-default-urls"}));
    // This permission carries only scope entries, the four URL patterns seen in the opener global
    // scope.
    const Permission& urls = table.at("opener").permissions.at("allow-default-urls");
    EXPECT_TRUE(urls.allowed_commands.empty());
    EXPECT_EQ(urls.scope_allow.size(), 4u);
}

// The refused commands that matter exist in the manifests but not in the grant.
TEST(BridgeManifestTable, OffersCommandsThatAreNotGranted) {
    const ManifestTable table = make_manifest_table();
    // Building the set from this same table ties both checks to one data source: each command
    // below has a manifest permission yet no grant.
    const CapabilitySet caps = make_capability_set(table);
    for (const auto& [key, permission] :
         std::vector<std::pair<std::string, std::string>>{{"opener", "deny-open-path"},
                                                          {"core:window", "deny-start-dragging"},
                                                          {"core:window", "deny-close"},
                                                          {"core:webview", "deny-print"}}) {
        EXPECT_TRUE(table.at(key).permissions.contains(permission)) << permission;
    }
    for (const char* name : {"plugin:opener|open_path", "plugin:window|start_dragging",
                             "plugin:window|close", "plugin:webview|print"}) {
        EXPECT_FALSE(caps.allowed_commands.contains(name)) << name;
    }
}

// One row of the product table: command as sent, window and webview labels, page URL, and whether
// grants are expected.
struct AccessCase {
    const char* command;
    const char* window;
    const char* webview;
    const char* page_url;
    bool allowed;
};

void PrintTo(const AccessCase& c, std::ostream* os) {
    *os << c.command << " from " << c.window << "/" << c.webview << " at " << c.page_url;
}

class BridgeCheckAccessProduct : public testing::TestWithParam<AccessCase> {};

TEST_P(BridgeCheckAccessProduct, DecidesByNameLabelAndOrigin) {
    // Static, so the product set is built once for all rows.
    static const CapabilitySet caps = make_capability_set();
    const AccessCase& c = GetParam();
    const RequestOrigin origin = classify_origin(url(c.page_url), url(local_base_url));
    const auto grants = check_access(caps, c.command, c.window, c.webview, origin);
    // A success must carry at least one grant; an empty list would fail the next check.
    ASSERT_EQ(grants.has_value(), c.allowed);
    if (grants) {
        EXPECT_FALSE(grants->empty());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, BridgeCheckAccessProduct,
    testing::Values(
        AccessCase{"plugin:window|title", "main", "main", "kavra://localhost/index.html", true},
        AccessCase{"plugin:opener|open_url", "main", "main", "kavra://localhost", true},
        AccessCase{"plugin:tray|set_title", "main", "main", "kavra://localhost", true},
        // The service's pages are remote: nothing is granted to them.
        AccessCase{"plugin:window|title", "main", "main", "https://larkspan.orvane.ru", false},
        AccessCase{"plugin:opener|open_url", "main", "main", "https://larkspan.orvane.ru", false},
        AccessCase{"plugin:window|title", "main", "main", "http://localhost", false},
        // Not granted, or not a granted name byte for byte.
        AccessCase{"plugin:window|close", "main", "main", "kavra://localhost", false},
        AccessCase{"plugin:opener|open_path", "main", "main", "kavra://localhost", false},
        AccessCase{"plugin:window|start_dragging", "main", "main", "kavra://localhost", false},
        AccessCase{"plugin:webview|print", "main", "main", "kavra://localhost", false},
        AccessCase{"plugin:window|Title", "main", "main", "kavra://localhost", false},
        AccessCase{"plugin:window|title ", "main", "main", "kavra://localhost", false},
        AccessCase{"plugin:nosuch|x", "main", "main", "kavra://localhost", false},
        // Only the label "main" is granted.
        AccessCase{"plugin:window|title", "other", "main", "kavra://localhost", false},
        AccessCase{"plugin:window|title", "mainx", "main", "kavra://localhost", false},
        AccessCase{"plugin:window|title", "Main", "main", "kavra://localhost", false},
        AccessCase{"plugin:window|title", "", "", "kavra://localhost", false}),
    [](const auto& info) {
        return testing_support::case_name(
            std::string(info.param.command) + " " + info.param.page_url, info.index);
    });

// A fixture set exercising the rules the product data leaves unused.
CapabilitySet fixture_set() {
    // A grant matches a caller when either its window patterns or its webview patterns match, as
    // the webview-only grant with window none shows.
    const auto grant = [](std::vector<std::string> windows, std::vector<std::string> webviews,
                          OriginKind origin) {
        return CommandGrant{std::nullopt, std::move(windows), std::move(webviews),
                            std::move(origin)};
    };
    const OriginKind local{OriginKind::Kind::local, {}};
    const OriginKind example{OriginKind::Kind::remote, "https://*.example.com/*"};
    CapabilitySet caps;
    // Two grants with different origins: main only for local pages, and any window for pages under
    // *.example.com. The expected count depends on which one the origin selects.
    caps.allowed_commands["plugin:a|both"] = {grant({"main"}, {}, local),
                                              grant({"*"}, {}, example)};
    caps.allowed_commands["plugin:a|webview"] = {grant({}, {"panel-?"}, local)};
    caps.allowed_commands["plugin:a|denied"] = {grant({"*"}, {}, local), grant({"*"}, {}, example)};
    // For a local request this denial's remote origin does not match, so the local grant survives
    // and one grant is returned.
    caps.denied_commands["plugin:a|denied"] = {grant({"nobody"}, {}, example)};
    // The parenthesised alternation makes url_pattern_matches return nullopt, and check_access
    // counts that as no match, so this command is always refused.
    caps.allowed_commands["plugin:a|bad_pattern"] = {
        grant({"*"}, {}, OriginKind{OriginKind::Kind::remote, "https://(a|b).example.com/*"})};
    return caps;
}

struct FixtureCase {
    const char* command;
    const char* window;
    const char* webview;
    const char* page_url;  // nullptr: local
    // A refusal counts as 0, so a returned empty list would also read as refused here.
    int grants;            // 0: refused
};

void PrintTo(const FixtureCase& c, std::ostream* os) {
    *os << c.command << " from " << c.window << "/" << c.webview << " at "
        << (c.page_url ? c.page_url : "local");
}

class BridgeCheckAccessFixture : public testing::TestWithParam<FixtureCase> {};

TEST_P(BridgeCheckAccessFixture, AppliesDenialsOriginsAndLabelGlobs) {
    const FixtureCase& c = GetParam();
    // A null page_url selects the local origin directly, bypassing the base-URL classification
    // tested below.
    const RequestOrigin origin =
        c.page_url == nullptr ? RequestOrigin::local() : RequestOrigin::remote(url(c.page_url));
    const auto grants = check_access(fixture_set(), c.command, c.window, c.webview, origin);
    EXPECT_EQ(grants ? static_cast<int>(grants->size()) : 0, c.grants);
}

// panel-? matches panel-1 but not panel-12, since ? takes exactly one character. A page on
// example.org misses the *.example.com grant. For windows other than main only the remote grant
// can apply.
INSTANTIATE_TEST_SUITE_P(
    Table, BridgeCheckAccessFixture,
    testing::Values(FixtureCase{"plugin:a|both", "main", "x", nullptr, 1},
                    FixtureCase{"plugin:a|both", "other", "x", nullptr, 0},
                    FixtureCase{"plugin:a|both", "other", "x", "https://app.example.com/page", 1},
                    FixtureCase{"plugin:a|both", "other", "x", "https://example.org/page", 0},
                    FixtureCase{"plugin:a|webview", "none", "panel-1", nullptr, 1},
                    FixtureCase{"plugin:a|webview", "none", "panel-12", nullptr, 0},
                    // A denial whose origin matches refuses, whatever its labels say.
                    FixtureCase{"plugin:a|denied", "main", "main", "https://app.example.com/", 0},
                    FixtureCase{"plugin:a|denied", "main", "main", nullptr, 1},
                    // A pattern that cannot be evaluated matches nothing.
                    FixtureCase{"plugin:a|bad_pattern", "main", "main", "https://a.example.com/",
                                0}),
    [](const auto& info) {
        return testing_support::case_name(std::string(info.param.command) + " " +
                                              info.param.window + " " +
                                              (info.param.page_url ? info.param.page_url : "local"),
                                          info.index);
    });

TEST(BridgeCheckAccess, RefusalNamesTheCommandAsSent) {
    // The command is quoted unchanged, so a refused name with odd case or spacing appears exactly
    // as sent.
    EXPECT_EQ(refusal_message("plugin:window|close"),
              "Command plugin:window|close not allowed by ACL");
}

struct OriginCase {
    const char* page_url;
    const char* base_url;
    bool local;
};

void PrintTo(const OriginCase& c, std::ostream* os) {
    *os << c.page_url << " with base " << c.base_url;
}

class BridgeClassifyOrigin : public testing::TestWithParam<OriginCase> {};

TEST_P(BridgeClassifyOrigin, LocalOnlyForTheAssetSchemeOrTheBaseOrigin) {
    const OriginCase& c = GetParam();
    // Only non-local origins keep the page URL, and its buffer must equal the input byte for byte,
    // so remote URLs are not normalized.
    const RequestOrigin origin = classify_origin(url(c.page_url), url(c.base_url));
    EXPECT_EQ(origin.is_local(), c.local);
    if (!c.local) {
        EXPECT_EQ(origin.url.buffer(), c.page_url);
    }
}

// The asset scheme counts as local with any port and any base, but not with another host. Against
// the https base, an explicit 443 is still local, while 8443 or plain http is not.
INSTANTIATE_TEST_SUITE_P(
    Table, BridgeClassifyOrigin,
    testing::Values(OriginCase{"kavra://localhost", "kavra://localhost", true},
                    OriginCase{"kavra://localhost/index.html?x#y", "kavra://localhost", true},
                    OriginCase{"KAVRA://LOCALHOST/", "kavra://localhost", true},
                    OriginCase{"kavra://localhost:8080", "https://app.test", true},
                    OriginCase{"kavra://otherhost", "kavra://localhost", false},
                    OriginCase{"https://larkspan.orvane.ru", "kavra://localhost", false},
                    OriginCase{"http://localhost", "kavra://localhost", false},
                    OriginCase{"https://app.test:443/x", "https://app.test", true},
                    OriginCase{"https://app.test:8443/x", "https://app.test", false},
                    OriginCase{"http://app.test/x", "https://app.test", false}),
    [](const auto& info) { return testing_support::case_name(info.param.page_url, info.index); });

struct GlobCase {
    const char* pattern;
    const char* text;
    bool matches;
};

void PrintTo(const GlobCase& c, std::ostream* os) {
    *os << c.pattern << " ~ " << c.text;
}

class BridgeGlob : public testing::TestWithParam<GlobCase> {};

TEST_P(BridgeGlob, Matches) {
    const GlobCase& c = GetParam();
    EXPECT_EQ(glob_matches(c.pattern, c.text), c.matches) << c.pattern << " ~ " << c.text;
}

// The glob supports *, ?, bracket ranges with ! negation, and backslash escapes. An unterminated
// '[' matches neither a single character nor its own literal text.
INSTANTIATE_TEST_SUITE_P(
    Table, BridgeGlob,
    testing::Values(GlobCase{"main", "main", true}, GlobCase{"main", "mai", false},
                    GlobCase{"main", "main2", false}, GlobCase{"main", "Main", false},
                    GlobCase{"*", "", true}, GlobCase{"*", "anything", true},
                    GlobCase{"win-*", "win-", true}, GlobCase{"win-*-x", "win-a-b-x", true},
                    GlobCase{"win-*-x", "win-a-b-y", false}, GlobCase{"?", "a", true},
                    GlobCase{"?", "", false}, GlobCase{"[a-c]1", "b1", true},
                    GlobCase{"[!a-c]1", "b1", false}, GlobCase{"[!a-c]1", "d1", true},
                    GlobCase{"\\*", "*", true}, GlobCase{"\\*", "a", false},
                    GlobCase{"[ab", "a", false}, GlobCase{"[ab", "[ab", false}),
    [](const auto& info) {
        return testing_support::case_name(std::string(info.param.pattern) + " " + info.param.text,
                                          info.index);
    });

struct PatternCase {
    const char* pattern;
    const char* url;
    std::optional<bool> result;
};

void PrintTo(const PatternCase& c, std::ostream* os) {
    *os << c.pattern << " ~ " << c.url;
}

class BridgeUrlPattern : public testing::TestWithParam<PatternCase> {};

TEST_P(BridgeUrlPattern, MatchesOrCannotBeEvaluated) {
    const PatternCase& c = GetParam();
    // nullopt marks a pattern that cannot be evaluated, as distinct from false for a pattern that
    // simply does not match.
    EXPECT_EQ(url_pattern_matches(c.pattern, url(c.url)), c.result) << c.pattern << " ~ " << c.url;
}

// A pattern without a path matches any path, a trailing slash is optional, and host case is
// ignored. The default port is implied, :id takes one segment, and a scheme of * matches wss.
// Patterns without a scheme, or with user info, regex groups or a + modifier cannot be evaluated.
INSTANTIATE_TEST_SUITE_P(
    Table, BridgeUrlPattern,
    testing::Values(PatternCase{"https://example.com/*", "https://example.com/a/b?q#h", true},
                    PatternCase{"https://example.com/*", "http://example.com/a", false},
                    PatternCase{"https://example.com", "https://example.com/a", true},
                    PatternCase{"https://*.example.com/*", "https://a.example.com/", true},
                    PatternCase{"https://*.example.com/*", "https://example.com/", false},
                    PatternCase{"https://EXAMPLE.com/", "https://example.COM/", true},
                    PatternCase{"https://example.com/", "https://example.com", true},
                    PatternCase{"https://example.com:443/", "https://example.com/", true},
                    PatternCase{"https://example.com:8443/*", "https://example.com:8443/x", true},
                    PatternCase{"https://example.com/:id", "https://example.com/42", true},
                    PatternCase{"https://example.com/:id", "https://example.com/4/2", false},
                    PatternCase{"https://example.com/*?page=1", "https://example.com/x?page=2",
                                false},
                    PatternCase{"https://example.com/a#top", "https://example.com/a#top", true},
                    PatternCase{"*://example.com/*", "wss://example.com/", true},
                    PatternCase{"example.com/*", "https://example.com/", std::nullopt},
                    PatternCase{"https://user@example.com/", "https://example.com/", std::nullopt},
                    PatternCase{"https://example.com/(a|b)", "https://example.com/a", std::nullopt},
                    PatternCase{"https://example.com/:id+", "https://example.com/a", std::nullopt}),
    [](const auto& info) {
        return testing_support::case_name(std::string(info.param.pattern) + " " + info.param.url,
                                          info.index);
    });

}  // namespace
}  // namespace larkspan::bridge
