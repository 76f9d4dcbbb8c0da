/*
 * Tests the drag tracker, which turns raw drag steps into the window drag events the shell passes
 * on, and the parser that pulls local file paths out of a URI list. A drag that offers files first
 * asks for the paths and emits nothing; the enter event waits until they arrive, and a drop made
 * before then is held and sent right after that enter. Each answer is a DragSteps value holding
 * the events to send plus flags to request the paths and to finish the drop.
 */
#include <string>
#include <variant>
#include <vector>

#include <gtest/gtest.h>

#include "webview/drag_tracker.hpp"

namespace larkspan::webview {
namespace {

namespace we = platform::window_event;
using Paths = std::vector<std::string>;

TEST(WebviewDragUriList, KeepsLocalFilePathsDecodedToRawBytes) {
    struct Case {
        std::string list;
        Paths expected;
    };
    // Lines may end in CRLF or LF; comment lines, non-file URIs, hosts other than empty or
    // localhost, and URIs without // are skipped, and escapes become raw bytes with no UTF-8
    // check.
    const Case cases[] = {
        {"file:///home/user/a.txt\r\n", {"/home/user/a.txt"}},
        {"file:///home/user/a.txt", {"/home/user/a.txt"}},
        {"file:///a\r\nfile:///b%20c\r\n", {"/a", "/b c"}},
        {"file:///a\nfile:///b\n", {"/a", "/b"}},
        {"file://localhost/etc/hosts\r\n", {"/etc/hosts"}},
        {"file:///%D1%84%D0%B0%D0%B9%D0%BB.txt\r\n", {"/\xd1\x84\xd0\xb0\xd0\xb9\xd0\xbb.txt"}},
        // Not UTF-8: the bytes are kept as they are; the shell decides later.
        {"file:///tmp/%FF%FE.bin\r\n", {"/tmp/\xff\xfe.bin"}},
        {"# a comment\r\nfile:///x\r\n", {"/x"}},
        {"https://example.com/a.png\r\nfile:///y\r\n", {"/y"}},
        {"file://otherhost/share/z\r\n", {}},
        {"file:relative\r\n", {}},
        {"", {}},
        {"\r\n\r\n", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.list);
        EXPECT_EQ(paths_from_uri_list(c.list), c.expected);
    }
}

// One drag step and what the tracker should answer to it.
struct Step {
    // The defaults describe drag 1 offering paths, so a brace list such as {Step::motion, 1, {10,
    // 20}} fills kind, drag and position in that order.
    enum Kind { motion, paths, drop, leave } kind;
    DragTracker::DragId drag = 1;
    DragPoint at{};
    Paths received{};
    bool offers_paths = true;
};

// The answer written compactly: "enter(2)@10,20", "over@11,21", "drop(2)@12,22",
// "leave", then "+request" and "+finish".
std::string describe(const DragSteps& steps) {
    std::string out;
    for (const auto& event : steps.events) {
        if (!out.empty()) out += " ";
        if (const auto* e = std::get_if<we::DragEnter>(&event)) {
            // Coordinates are cut to int for the string, so 10.5 shows as 10.
            out += "enter(" + std::to_string(e->paths.size()) + ")@" + std::to_string(int(e->x)) +
                   "," + std::to_string(int(e->y));
        } else if (const auto* o = std::get_if<we::DragOver>(&event)) {
            out += "over@" + std::to_string(int(o->x)) + "," + std::to_string(int(o->y));
        } else if (const auto* d = std::get_if<we::DragDrop>(&event)) {
            out += "drop(" + std::to_string(d->paths.size()) + ")@" + std::to_string(int(d->x)) +
                   "," + std::to_string(int(d->y));
        } else if (std::holds_alternative<we::DragLeave>(event)) {
            out += "leave";
        } else {
            out += "other";
        }
    }
    // An answer with no events and no flags describes as the empty string.
    if (steps.request_paths) out += "+request";
    if (steps.finish_drop) out += "+finish";
    return out;
}

std::vector<std::string> run(const std::vector<Step>& steps) {
    // Each run starts from a new tracker and passes scale 1 on every step.
    DragTracker tracker;
    std::vector<std::string> answers;
    for (const auto& step : steps) {
        switch (step.kind) {
            case Step::motion:
                answers.push_back(
                    describe(tracker.motion(step.drag, step.offers_paths, step.at, 1)));
                break;
            case Step::paths:
                answers.push_back(describe(tracker.paths_received(step.drag, step.received)));
                break;
            case Step::drop:
                answers.push_back(describe(tracker.drop(step.drag, step.offers_paths, step.at, 1)));
                break;
            case Step::leave:
                answers.push_back(describe(tracker.leave(step.drag)));
                break;
        }
    }
    return answers;
}

TEST(WebviewDragTracker, FileDragFromEnterToDrop) {
    const Paths two{"/a", "/b"};
    // The second move, made while the paths are pending, yields nothing, and the enter takes its
    // position, 11,21, from that last move.
    EXPECT_EQ(run({{Step::motion, 1, {10, 20}},
                   {Step::motion, 1, {11, 21}},
                   {Step::paths, 1, {}, two},
                   {Step::motion, 1, {12, 22}},
                   {Step::motion, 1, {13, 23}},
                   {Step::drop, 1, {14, 24}}}),
              (std::vector<std::string>{"+request", "", "enter(2)@11,21", "over@12,22",
                                        "over@13,23", "drop(2)@14,24+finish"}));
}

TEST(WebviewDragTracker, DropBeforeThePathsArriveWaitsForThem) {
    // The drop at 7,8 emits nothing until the paths come; then enter and drop both carry 7,8, and
    // the next drag id requests paths afresh.
    EXPECT_EQ(
        run({{Step::motion, 1, {5, 6}},
             {Step::drop, 1, {7, 8}},
             {Step::paths, 1, {}, {"/only"}},
             // A second drag starts afresh.
             {Step::motion, 2, {1, 1}}}),
        (std::vector<std::string>{"+request", "", "enter(1)@7,8 drop(1)@7,8+finish", "+request"}));
}

TEST(WebviewDragTracker, DragWithoutFilesEntersAtOnceWithNoPaths) {
    // When no files are offered there is nothing to request, and a lone drop produces enter and
    // drop in the same answer.
    EXPECT_EQ(run({{Step::motion, 1, {3, 4}, {}, false},
                   {Step::motion, 1, {5, 6}, {}, false},
                   {Step::drop, 1, {7, 8}, {}, false}}),
              (std::vector<std::string>{"enter(0)@3,4", "over@5,6", "drop(0)@7,8+finish"}));
    EXPECT_EQ(run({{Step::drop, 1, {7, 8}, {}, false}}),
              (std::vector<std::string>{"enter(0)@7,8 drop(0)@7,8+finish"}));
}

TEST(WebviewDragTracker, LeaveEndsTheDragAndIsReportedOnlyAfterEnter) {
    // A leave before the enter, or after the drag has ended, gives an empty answer.
    EXPECT_EQ(
        run({{Step::motion, 1, {1, 2}},
             {Step::paths, 1, {}, {"/a"}},
             {Step::leave, 1},
             // Coming back is a new enter, with a new request for the paths.
             {Step::motion, 1, {3, 4}},
             {Step::leave, 1},
             // The answer to the abandoned request is ignored.
             {Step::paths, 1, {}, {"/a"}},
             {Step::leave, 1}}),
        (std::vector<std::string>{"+request", "enter(1)@1,2", "leave", "+request", "", "", ""}));
}

TEST(WebviewDragTracker, StepsOfOtherDragsAreIgnoredOrStartANewDrag) {
    // Paths and leave steps naming another id are ignored, while a motion with a new id starts a
    // new drag and asks for paths, with no leave sent for the old one; an empty path list still
    // enters, with zero paths.
    EXPECT_EQ(run({{Step::motion, 1, {1, 1}},
                   {Step::paths, 2, {}, {"/x"}},
                   {Step::leave, 2},
                   {Step::paths, 1, {}, {"/a"}},
                   {Step::motion, 2, {9, 9}},
                   {Step::paths, 1, {}, {"/a"}},
                   {Step::paths, 2, {}, {}}}),
              (std::vector<std::string>{"+request", "", "", "enter(1)@1,1", "+request", "",
                                        "enter(0)@9,9"}));
}

TEST(WebviewDragTracker, LeaveDuringADropDoesNotCancelIt) {
    // The leave after the drop gives nothing, and the held drop goes out once the three paths
    // arrive.
    EXPECT_EQ(run({{Step::motion, 1, {1, 1}},
                   {Step::drop, 1, {2, 2}},
                   {Step::leave, 1},
                   {Step::paths, 1, {}, {"/a", "/b", "/c"}}}),
              (std::vector<std::string>{"+request", "", "", "enter(3)@2,2 drop(3)@2,2+finish"}));
}

TEST(WebviewDragTracker, EventsCarryTheScaleAndThePathBytes) {
    DragTracker tracker;
    // Position and scale pass through unchanged, 10.5 and 20.25 stay as they are, path bytes are
    // kept even when not UTF-8, and the later drop reuses the paths received at enter.
    ASSERT_TRUE(tracker.motion(7, true, {10.5, 20.25}, 2).request_paths);
    const DragSteps entered = tracker.paths_received(7, {"/tmp/\xff.bin"});
    ASSERT_EQ(entered.events.size(), 1u);
    const auto& enter = std::get<we::DragEnter>(entered.events[0]);
    EXPECT_EQ(enter.paths, Paths{"/tmp/\xff.bin"});
    EXPECT_EQ(enter.x, 10.5);
    EXPECT_EQ(enter.y, 20.25);
    EXPECT_EQ(enter.scale, 2);
    const DragSteps dropped = tracker.drop(7, true, {1, 2}, 2);
    ASSERT_EQ(dropped.events.size(), 1u);
    EXPECT_EQ(std::get<we::DragDrop>(dropped.events[0]).paths, Paths{"/tmp/\xff.bin"});
    EXPECT_EQ(std::get<we::DragDrop>(dropped.events[0]).scale, 2);
}

}  // namespace
}  // namespace larkspan::webview
