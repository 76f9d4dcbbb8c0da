/*
 * Checks how window events become page events: each case feeds one event to to_page_event and
 * compares the event name and the JSON payload. Sizes and positions in the payload are physical
 * pixels, that is the logical value times the scale factor. A separate test shows that a single
 * path with invalid UTF-8 makes the whole drag event fail. The WindowEventFilter tests show which
 * repeated moves and scale changes the filter drops.
 */
#include <ostream>

#include <gtest/gtest.h>

#include "shell/window_events.hpp"

namespace larkspan::shell {
namespace {

namespace we = window_event;

// One table row; title names the generated test, so it must be unique and made only of letters,
// digits and underscores, as gtest requires for parameter names.
struct PayloadCase {
    std::string title;
    WindowEvent event;
    std::string name;
    std::string payload;
};

// Found by gtest through argument-dependent lookup, so a failing case prints by its title instead
// of the raw bytes of the event.
void PrintTo(const PayloadCase& c, std::ostream* os) {
    *os << c.title;
}

class PagePayloads : public testing::TestWithParam<PayloadCase> {};

TEST_P(PagePayloads, NameAndPhysicalPixels) {
    auto page = to_page_event(GetParam().event);
    ASSERT_TRUE(page) << page.error().message;
    EXPECT_EQ(page->name, GetParam().name);
    EXPECT_EQ(page->payload_json, GetParam().payload);
}

// Rounding example: 100.4 × 1.5 = 150.6 and 100.6 × 1.5 = 150.9, both reported as 151. The scale
// case writes its factor as 2E0 but its size, 960 by 600 at factor 2, as 1920 by 1200.
INSTANTIATE_TEST_SUITE_P(
    Events, PagePayloads,
    testing::Values(
        PayloadCase{"resize", we::Resized{1440, 900, 1}, "kavra://resize",
                    R"({"width":1440,"height":900})"},
        PayloadCase{"resize_scaled", we::Resized{1440, 900, 2}, "kavra://resize",
                    R"({"width":2880,"height":1800})"},
        PayloadCase{"resize_rounded", we::Resized{100.4, 100.6, 1.5}, "kavra://resize",
                    R"({"width":151,"height":151})"},
        PayloadCase{"move_negative", we::Moved{-10, 20, 2}, "kavra://move", R"({"x":-20,"y":40})"},
        PayloadCase{"close", we::CloseRequested{}, "kavra://close-requested", "null"},
        PayloadCase{"destroyed", we::Destroyed{}, "kavra://destroyed", "null"},
        PayloadCase{"focus", we::Focused{}, "kavra://focus", "null"},
        PayloadCase{"blur", we::Blurred{}, "kavra://blur", "null"},
        PayloadCase{"scale", we::ScaleChanged{2, 960, 600}, "kavra://scale-change",
                    R"({"scaleFactor":2E0,"size":{"width":1920,"height":1200}})"},
        PayloadCase{"drag_enter", we::DragEnter{{"/tmp/a b.txt"}, 3, 4, 1}, "kavra://drag-enter",
                    R"({"paths":["/tmp/a b.txt"],"position":{"x":3,"y":4}})"},
        PayloadCase{"drag_over", we::DragOver{5, 6, 1}, "kavra://drag-over",
                    R"({"position":{"x":5,"y":6}})"},
        PayloadCase{"drag_drop", we::DragDrop{{"/a", "/b"}, 1, 2, 2}, "kavra://drag-drop",
                    R"({"paths":["/a","/b"],"position":{"x":2,"y":4}})"},
        PayloadCase{"drag_leave", we::DragLeave{}, "kavra://drag-leave", "null"},
        PayloadCase{"theme_dark", we::ThemeChanged{true}, "kavra://theme-changed", R"("dark")"},
        PayloadCase{"theme_light", we::ThemeChanged{false}, "kavra://theme-changed", R"("light")"}),
    [](const auto& info) { return info.param.title; });

TEST(PagePayloads, NonUtf8PathIsNotDelivered) {
    // The first event holds one valid and one bad path, so one bad path is enough to refuse it;
    // 0xC3 is a lead byte left without its continuation.
    for (const WindowEvent& event : {WindowEvent{we::DragEnter{{"/ok", "/bad\xff"}, 0, 0, 1}},
                                     WindowEvent{we::DragDrop{{"/bad\xc3"}, 0, 0, 1}}}) {
        auto page = to_page_event(event);
        ASSERT_FALSE(page);
        EXPECT_EQ(page.error().message, "path contains invalid UTF-8 characters");
    }
}

TEST(WindowEventFilter, MovesAreSentOnlyWhenThePositionChanges) {
    WindowEventFilter filter;
    // The first move passes because no position was seen before.
    EXPECT_TRUE(filter.admit(we::Moved{10, 10, 1}));
    EXPECT_FALSE(filter.admit(we::Moved{10, 10, 1}));
    // Same physical position through another scale is no news either.
    EXPECT_FALSE(filter.admit(we::Moved{5, 5, 2}));
    EXPECT_TRUE(filter.admit(we::Moved{11, 10, 1}));
    // Other events always pass.
    EXPECT_TRUE(filter.admit(we::Resized{1, 1, 1}));
    EXPECT_TRUE(filter.admit(we::Resized{1, 1, 1}));
}

TEST(WindowEventFilter, ScaleChangesOnlyWhenTheFactorChanges) {
    WindowEventFilter filter;
    // set_scale seeds the known factor, so a ScaleChanged carrying that same factor is dropped,
    // and a new size alone at factor 2 does not count as a change.
    filter.set_scale(1);
    EXPECT_FALSE(filter.admit(we::ScaleChanged{1, 10, 10}));
    EXPECT_TRUE(filter.admit(we::ScaleChanged{2, 10, 10}));
    EXPECT_FALSE(filter.admit(we::ScaleChanged{2, 20, 20}));
    EXPECT_TRUE(filter.admit(we::ScaleChanged{1, 10, 10}));
}

}  // namespace
}  // namespace larkspan::shell
