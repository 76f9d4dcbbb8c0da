/*
 * Tests `EventBus::listener_groups`, which gathers one webview's listeners for one event into
 * groups keyed by page origin. Each group keeps the page URL of its first listener. Listeners for
 * other events or other webviews are left out, and `forget_webview` removes all of a webview's
 * listeners.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "shell/event_bus.hpp"

namespace larkspan::shell {
namespace {

// Events are evaluated once per group, each guarded by its page's origin.
TEST(ShellEventBus, GroupsListenersByTheOriginOfTheirPage) {
    EventBus bus;
    const auto a = bus.listen("kavra://resize", "main", "main", "kavra://localhost/a.html?x=1");
    const auto b = bus.listen("kavra://resize", "main", "main", "https://other.example/page");
    const auto c = bus.listen("kavra://resize", "main", "main", "kavra://localhost/b.html#top");
    bus.listen("kavra://drag-drop", "main", "main", "kavra://localhost/a.html");
    bus.listen("kavra://resize", "other", "other", "kavra://localhost/a.html");
    const auto d = bus.listen("kavra://resize", "main", "main", "https://other.example:8443/");

    // a and c share a scheme and host and differ only in path, query or fragment, so they form one
    // group. b and d share a host, but d's port 8443 makes its origin different. Groups follow the
    // order of each group's first listener.
    const auto groups = bus.listener_groups("main", "kavra://resize");
    ASSERT_EQ(groups.size(), 3u);
    EXPECT_EQ(groups[0].page_url, "kavra://localhost/a.html?x=1");
    EXPECT_EQ(groups[0].ids, (std::vector<std::uint32_t>{a, c}));
    EXPECT_EQ(groups[1].page_url, "https://other.example/page");
    EXPECT_EQ(groups[1].ids, (std::vector<std::uint32_t>{b}));
    EXPECT_EQ(groups[2].ids, (std::vector<std::uint32_t>{d}));

    bus.forget_webview("main");
    EXPECT_TRUE(bus.listener_groups("main", "kavra://resize").empty());
}

}  // namespace
}  // namespace larkspan::shell
