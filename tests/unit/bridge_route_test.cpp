#include <ostream>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "bridge/capability_set.hpp"
#include "bridge/route.hpp"
#include "tests/unit/case_name.hpp"

namespace larkspan::bridge {
namespace {

struct SplitCase {
    const char* name;
    std::optional<std::pair<std::string_view, std::string_view>> parts;
};

void PrintTo(const SplitCase& c, std::ostream* os) {
    *os << c.name;
}

class BridgeSplitCommand : public testing::TestWithParam<SplitCase> {};

TEST_P(BridgeSplitCommand, SplitsAtTheFirstTwoBars) {
    const SplitCase& c = GetParam();
    const auto split = split_plugin_command(c.name);
    ASSERT_EQ(split.has_value(), c.parts.has_value());
    if (split) {
        EXPECT_EQ(split->extension, c.parts->first);
        EXPECT_EQ(split->command, c.parts->second);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, BridgeSplitCommand,
    testing::Values(SplitCase{"plugin:window|title", std::pair{"window", "title"}},
                    SplitCase{"plugin:window|title|extra|more", std::pair{"window", "title"}},
                    SplitCase{"plugin:window", std::pair{"window", ""}},
                    SplitCase{"plugin:|x", std::pair{"", "x"}}, SplitCase{"hello", std::nullopt},
                    SplitCase{"Plugin:window|title", std::nullopt}),
    [](const auto& info) { return testing_support::case_name(info.param.name, info.index); });

// What the shell has registered in this program (no tray).
bool registered(std::string_view name) {
    static const std::set<std::string_view> names = {
        "opener", "path",      "event", "window", "webview",
        "app",    "resources", "image", "menu",   "__KAVRA_CHANNEL__"};
    return names.contains(name);
}

struct RouteCase {
    const char* command;
    bool local;
    std::string expected;  // "fetch", "to <extension> <command>", or the failure message
};

void PrintTo(const RouteCase& c, std::ostream* os) {
    *os << c.command << (c.local ? " (local)" : " (remote)");
}

std::string describe(const Route& route) {
    return std::visit(
        [](const auto& r) -> std::string {
            using T = std::decay_t<decltype(r)>;
            if constexpr (std::is_same_v<T, route::ChannelFetch>) {
                return "fetch";
            } else if constexpr (std::is_same_v<T, route::ToExtension>) {
                EXPECT_FALSE(r.grants.empty());
                return "to " + r.extension + " " + r.command;
            } else {
                return r.message;
            }
        },
        route);
}

class BridgeRoute : public testing::TestWithParam<RouteCase> {};

TEST_P(BridgeRoute, RoutesChecksAndRejects) {
    static const CapabilitySet caps = make_capability_set();
    const RouteCase& c = GetParam();
    const RequestOrigin origin =
        c.local ? RequestOrigin::local()
                : RequestOrigin::remote(boost::urls::url("https://larkspan.orvane.ru/"));
    EXPECT_EQ(describe(route_command(caps, c.command, "main", "main", origin, registered)),
              c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Table, BridgeRoute,
    testing::Values(
        RouteCase{"plugin:window|title", true, "to window title"},
        // The check sees the name as sent, so extra "|" parts find no grant.
        RouteCase{"plugin:window|title|extra", true,
                  "Command plugin:window|title|extra not allowed by ACL"},
        RouteCase{"plugin:opener|open_url", true, "to opener open_url"},
        RouteCase{"plugin:window|title", false, "Command plugin:window|title not allowed by ACL"},
        RouteCase{"plugin:opener|open_url", false,
                  "Command plugin:opener|open_url not allowed by ACL"},
        RouteCase{"plugin:window|close", true, "Command plugin:window|close not allowed by ACL"},
        RouteCase{"plugin:window|Title", true, "Command plugin:window|Title not allowed by ACL"},
        RouteCase{"plugin:opener|open_path", true,
                  "Command plugin:opener|open_path not allowed by ACL"},
        // Refused before any extension is looked up.
        RouteCase{"plugin:nosuch|x", true, "Command plugin:nosuch|x not allowed by ACL"},
        // Granted, but no tray extension exists.
        RouteCase{"plugin:tray|set_title", true, "plugin tray not found"},
        RouteCase{"plugin:tray|new", true, "plugin tray not found"},
        // Names without the prefix are not checked.
        RouteCase{"hello", false, "Command hello not found"},
        RouteCase{"x", true, "Command x not found"},
        // The channel fetch is never checked, from any page.
        RouteCase{"plugin:__KAVRA_CHANNEL__|fetch", false, "fetch"},
        RouteCase{"plugin:__KAVRA_CHANNEL__|fetch", true, "fetch"},
        RouteCase{"plugin:__KAVRA_CHANNEL__|other", true,
                  "Command plugin:__KAVRA_CHANNEL__|other not allowed by ACL"}),
    [](const auto& info) {
        return testing_support::case_name(
            std::string(info.param.command) + (info.param.local ? " local" : " remote"),
            info.index);
    });

TEST(BridgeRoute, OtherLabelsAreRefused) {
    const CapabilitySet caps = make_capability_set();
    const Route route = route_command(caps, "plugin:window|title", "other", "other",
                                      RequestOrigin::local(), registered);
    ASSERT_TRUE(std::holds_alternative<route::Refused>(route));
}

TEST(BridgeRoute, AppManifestFlagChecksNamesWithoutPrefix) {
    CapabilitySet caps;
    caps.app_manifest_present = true;
    const Route route =
        route_command(caps, "hello", "main", "main", RequestOrigin::local(), registered);
    ASSERT_TRUE(std::holds_alternative<route::Refused>(route));
    EXPECT_EQ(std::get<route::Refused>(route).message, "Command hello not allowed by ACL");
}

TEST(BridgeRoute, CommandNotFoundUsesTheGivenName) {
    EXPECT_EQ(command_not_found("title"), "Command title not found");
}

}  // namespace
}  // namespace larkspan::bridge
