// The shell's glue (AppShell, BridgeHost and the event, menu and resources
// extensions) on the fake backend: what a page and the toolkit see, without a
// display.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "tests/fuzz/seed_request.hpp"
#include "tests/glue/glue_fixture.hpp"

namespace larkspan::fake {
namespace {

namespace fs = std::filesystem;

// Returns the answer's Kavra-Response header, or null when there is no response or no such header.
const std::string* kavra_response(const SchemeExchange& exchange) {
    return exchange.response ? find_header(exchange.response->headers, "Kavra-Response") : nullptr;
}

// Reports whether any script evaluated in the window contains `text`. This shows what reached the
// page without matching whole scripts.
bool any_script_contains(const FakeWindow& window, std::string_view text) {
    return std::ranges::any_of(window.scripts, [&](const std::string& script) {
        return script.find(text) != std::string::npos;
    });
}

// ---- Commands of the event, menu, resources and app extensions -------------

struct CommandCase {
    const char* name;
    const char* command;
    const char* body;
    bool ok;
    std::optional<std::string> answer;  // the exact JSON answer, when fixed
};

// Lets test output name each case by its `name` instead of printing the struct.
void PrintTo(const CommandCase& c, std::ostream* os) {
    *os << c.name;
}

class GlueCommand : public testing::TestWithParam<CommandCase> {};

// Each case gets a fresh, started fixture. One drain runs whatever the request posted, and exactly
// one answer is expected, with the header telling success from failure.
TEST_P(GlueCommand, IsAnsweredOnceThroughTheScheme) {
    const CommandCase& c = GetParam();
    Glue glue;
    glue.start();
    auto exchange = glue.main().ipc_request(ipc_request(c.command, c.body));
    glue.backend.drain();
    // settled() also holds for a request left unanswered, so the count of responses is checked as
    // well.
    ASSERT_TRUE(exchange->settled());
    ASSERT_EQ(exchange->responses, 1);
    ASSERT_NE(kavra_response(*exchange), nullptr);
    EXPECT_EQ(*kavra_response(*exchange), c.ok ? "ok" : "error") << exchange->response->body;
    // Cases without a fixed answer check only the header.
    if (c.answer) {
        EXPECT_EQ(exchange->response->body, *c.answer);
    }
}

// The listen answer "1" is the first listener id in a fresh fixture. The unlisten case in
// GlueClose relies on the same numbering.
INSTANTIATE_TEST_SUITE_P(
    Extensions, GlueCommand,
    testing::Values(
        CommandCase{"listen", "plugin:event|listen", R"({"event":"ping","handler":3})", true, "1"},
        CommandCase{"listen_with_a_bad_name", "plugin:event|listen",
                    R"({"event":"a b","handler":3})", false,
                    "\"Event name must include only alphanumeric characters, `-`, `/`, `:` and "
                    "`_`.\""},
        CommandCase{"listen_without_handler", "plugin:event|listen", R"({"event":"ping"})", false,
                    "\"invalid args `handler` for command `listen`: command listen missing "
                    "required key handler\""},
        CommandCase{"unlisten_an_unknown_id", "plugin:event|unlisten",
                    R"({"event":"ping","eventId":5})", true, "null"},
        CommandCase{"emit", "plugin:event|emit", R"({"event":"ping","payload":{"a":1}})", true,
                    "null"},
        CommandCase{"emit_to_without_target", "plugin:event|emit_to", R"({"event":"ping"})", false,
                    "\"invalid args `target` for command `emit_to`: command emit_to missing "
                    "required key target\""},
        CommandCase{"menu_create_default", "plugin:menu|create_default", "{}", true, std::nullopt},
        CommandCase{"resources_close_unknown", "plugin:resources|close", R"({"rid":99})", false,
                    "\"resource id 99 is invalid\""},
        CommandCase{"resources_close_without_rid", "plugin:resources|close", "{}", false,
                    std::nullopt},
        CommandCase{"app_name", "plugin:app|name", "{}", true, std::nullopt},
        CommandCase{"unknown_extension", "plugin:nowhere|x", "{}", false, std::nullopt}),
    [](const testing::TestParamInfo<CommandCase>& info) { return std::string(info.param.name); });

// The menu handle belongs to the main page. Closing it twice in a row gives success and then
// "invalid", and the table ends empty.
TEST(GlueResources, AHandleClosesOnceAndOnlyInItsOwnPage) {
    Glue glue;
    glue.start();
    auto created = glue.main().ipc_request(ipc_request("plugin:menu|create_default", "{}"));
    ASSERT_TRUE(created->response);
    // [rid, "menu id"]
    const std::string& body = created->response->body;
    // The body is [rid,"menu id"], so the id is the text between '[' and the first comma. For
    // example, [1,"x"] gives "1".
    const std::string rid = body.substr(1, body.find(',') - 1);
    EXPECT_EQ(glue.shell.resources("main").size(), 1u);

    const std::string close = fmt::format("{{\"rid\":{}}}", rid);
    // Both closes are answered at once on the scheme, without draining the loop, which the ASSERT
    // below relies on.
    auto first = glue.main().ipc_request(ipc_request("plugin:resources|close", close));
    auto second = glue.main().ipc_request(ipc_request("plugin:resources|close", close));
    ASSERT_TRUE(first->response && second->response);
    EXPECT_EQ(*kavra_response(*first), "ok");
    EXPECT_EQ(second->response->body, fmt::format("\"resource id {} is invalid\"", rid));
    EXPECT_EQ(glue.shell.resources("main").size(), 0u);
}

TEST(GlueEvents, AnEmittedEventReachesTheListeningPageOnly) {
    Glue glue;
    glue.start();
    (void)glue.main().ipc_request(
        ipc_request("plugin:event|listen", R"({"event":"ping","handler":3})"));
    // Cleared so that only scripts caused by the emits below are counted.
    glue.main().scripts.clear();
    (void)glue.main().ipc_request(
        ipc_request("plugin:event|emit", R"({"event":"pong","payload":1})"));
    // No script was evaluated: the page listens for ping, not pong.
    EXPECT_TRUE(glue.main().scripts.empty());
    (void)glue.main().ipc_request(
        ipc_request("plugin:event|emit", R"({"event":"ping","payload":{"n":7}})"));
    ASSERT_EQ(glue.main().scripts.size(), 1u);
    // The delivery script carries the event name and the payload's JSON as sent.
    EXPECT_NE(glue.main().scripts[0].find(R"(deliver("ping",{"n":7},)"), std::string::npos)
        << glue.main().scripts[0];
}

// ---- Closing and quitting ---------------------------------------------------

enum class Listen { none, scheme, message, then_page_replaced, then_unlistened };

struct CloseCase {
    const char* name;
    Listen listen;
    bool refused;
};

void PrintTo(const CloseCase& c, std::ostream* os) {
    *os << c.name;
}

class GlueClose : public testing::TestWithParam<CloseCase> {};

// Sets up the listener case, drains, clears scripts, then asks to close main. A listener of the
// current page keeps the window open and receives the close-requested event instead; otherwise the
// window goes and the loop ends with status 0.
TEST_P(GlueClose, ARequestIsRefusedWhileAPageListens) {
    const CloseCase& c = GetParam();
    Glue glue;
    glue.start();
    const std::string listen = R"({"event":"kavra://close-requested","handler":9})";
    switch (c.listen) {
        case Listen::none:
            break;
        case Listen::message:
            glue.main().message(ipc_message("plugin:event|listen", listen));
            break;
        case Listen::scheme:
        case Listen::then_page_replaced:
        case Listen::then_unlistened:
            (void)glue.main().ipc_request(ipc_request("plugin:event|listen", listen));
            break;
    }
    // The commit replaces the document, and the expected outcome is that its listener no longer
    // refuses the close.
    if (c.listen == Listen::then_page_replaced) glue.main().commit("kavra://localhost/other.html");
    // The listen above got id 1 in this fresh fixture, so this unlisten removes it.
    if (c.listen == Listen::then_unlistened) {
        (void)glue.main().ipc_request(ipc_request(
            "plugin:event|unlisten", R"({"event":"kavra://close-requested","eventId":1})"));
    }
    // Runs whatever the listen or unlisten posted before the close is requested.
    glue.backend.drain();
    glue.main().scripts.clear();

    glue.shell.request_close("main");
    glue.backend.drain();
    if (c.refused) {
        ASSERT_NE(glue.backend.window("main"), nullptr);
        EXPECT_FALSE(glue.main().destroyed);
        EXPECT_TRUE(any_script_contains(glue.main(), "kavra://close-requested"));
        EXPECT_FALSE(glue.backend.quit_called());
    } else {
        // Destroyed, let go after its pending scripts, and the loop told to end.
        EXPECT_EQ(glue.backend.window("main"), nullptr);
        EXPECT_EQ(glue.backend.status(), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Window, GlueClose,
    testing::Values(CloseCase{"no_listener", Listen::none, false},
                    CloseCase{"listener_from_the_scheme", Listen::scheme, true},
                    CloseCase{"listener_from_a_message", Listen::message, true},
                    CloseCase{"listener_of_a_replaced_page", Listen::then_page_replaced, false},
                    CloseCase{"listener_removed", Listen::then_unlistened, false}),
    [](const testing::TestParamInfo<CloseCase>& info) { return std::string(info.param.name); });

struct EndCase {
    const char* name;
    shell::WindowEvent event;
};

void PrintTo(const EndCase& c, std::ostream* os) {
    *os << c.name;
}

class GlueLoopEnd : public testing::TestWithParam<EndCase> {};

// run() calls start, which builds the window and posts the event. Handling that event ends the
// last window, so run returns 0 and no window named main is left.
TEST_P(GlueLoopEnd, TheLastWindowsDestructionEndsTheLoopWithStatusZero) {
    Glue glue;
    platform::LoopHooks hooks;
    hooks.start = [&] {
        glue.start();
        // Posted rather than called from start, so the event is handled inside the running loop.
        glue.backend.post([&, event = GetParam().event] { glue.main().event(event); });
    };
    EXPECT_EQ(glue.backend.run(std::move(hooks)), 0);
    EXPECT_EQ(glue.backend.window("main"), nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    Window, GlueLoopEnd,
    testing::Values(EndCase{"close_button", shell::window_event::CloseRequested{}},
                    EndCase{"destroyed_by_the_toolkit", shell::window_event::Destroyed{}}),
    [](const testing::TestParamInfo<EndCase>& info) { return std::string(info.param.name); });

// ---- Answers that must not arrive -------------------------------------------

struct ReplacedCase {
    const char* name;
    bool commit_before_answer;
};

void PrintTo(const ReplacedCase& c, std::ostream* os) {
    *os << c.name;
}

class GlueReplaced : public testing::TestWithParam<ReplacedCase> {};

// The gate holds the slow answer until after the optional commit. answered_future then ensures the
// reply was handed over, and the drain runs whatever it posted. "late" reaches the page only when
// no new document was committed in between.
TEST_P(GlueReplaced, AnAnswerForAReplacedDocumentIsDropped) {
    Glue glue;
    glue.start();
    glue.main().message(ipc_message("plugin:glue|slow", "{}"));
    glue.backend.drain();
    glue.main().scripts.clear();
    if (GetParam().commit_before_answer) glue.main().commit(std::string(local_page));
    glue.gate->release();
    glue.gate->answered_future.wait();
    glue.backend.drain();
    EXPECT_EQ(any_script_contains(glue.main(), "late"), !GetParam().commit_before_answer);
}

INSTANTIATE_TEST_SUITE_P(Document, GlueReplaced,
                         testing::Values(ReplacedCase{"same_document", false},
                                         ReplacedCase{"reloaded_before_the_answer", true}),
                         [](const testing::TestParamInfo<ReplacedCase>& info) {
                             return std::string(info.param.name);
                         });

struct WrongKeyCase {
    const char* name;
    bool message_route;
    std::string key;
};

void PrintTo(const WrongKeyCase& c, std::ostream* os) {
    *os << c.name;
}

class GlueWrongKey : public testing::TestWithParam<WrongKeyCase> {};

// A wrong key is dropped before the command runs: no script, no scheme answer, an unread body, one
// stderr line that does not contain the real key, and no listener.
TEST_P(GlueWrongKey, IsAnsweredByNothingAndOneStderrLine) {
    const WrongKeyCase& c = GetParam();
    Glue glue;
    glue.start();
    glue.backend.drain();
    glue.main().scripts.clear();
    const std::string body = R"({"event":"ping","handler":3})";
    // Stderr is captured only around the request and its drain, so exactly the refusal's line is
    // counted.
    testing::internal::CaptureStderr();
    std::shared_ptr<SchemeExchange> exchange;
    if (c.message_route) {
        glue.main().message(ipc_message("plugin:event|listen", body, c.key));
    } else {
        exchange = glue.main().ipc_request(ipc_request("plugin:event|listen", body, c.key));
    }
    glue.backend.drain();
    const std::string err = testing::internal::GetCapturedStderr();

    EXPECT_TRUE(glue.main().scripts.empty());
    if (exchange) {
        EXPECT_TRUE(exchange->left_unanswered);
        EXPECT_EQ(exchange->responses, 0);
        EXPECT_FALSE(exchange->body_read);
    }
    EXPECT_EQ(std::ranges::count(err, '\n'), 1) << err;
    EXPECT_EQ(err.find(invoke_key), std::string::npos);
    // Nothing was registered either.
    EXPECT_FALSE(glue.shell.events().window_listens("main", "ping"));
}

// Keys that differ in the last character, are empty, are a prefix, or are one character longer,
// tried on both routes.
INSTANTIATE_TEST_SUITE_P(
    Bridge, GlueWrongKey,
    testing::Values(WrongKeyCase{"scheme_other_key", false, "seedKeyseedKeyseedKf"},
                    WrongKeyCase{"scheme_empty_key", false, ""},
                    WrongKeyCase{"scheme_key_prefix", false, "seedKeyseedKey"},
                    WrongKeyCase{"message_other_key", true, "seedKeyseedKeyseedKf"},
                    WrongKeyCase{"message_empty_key", true, ""},
                    WrongKeyCase{"message_longer_key", true, "seedKeyseedKeyseedKeX"}),
    [](const testing::TestParamInfo<WrongKeyCase>& info) { return std::string(info.param.name); });

// ---- Shutdown with work in flight -------------------------------------------

// A command still running on the worker pool when the user quits finishes
// during the exit sequence, which waits for it before the bridge it answers
// through is destroyed (this fixture's members go in the start-up sequence's
// order). Its answer is never delivered: the loop has stopped.
TEST(GlueShutdown, AnAsynchronousCommandFinishingAfterQuit) {
    // Both slow commands start inside the loop, and quit is posted after them. Once run returns,
    // the gate opens and exit_sequence waits for both workers.
    Glue glue;
    std::shared_ptr<SchemeExchange> exchange;
    platform::LoopHooks hooks;
    hooks.start = [&] {
        glue.start();
        exchange = glue.main().ipc_request(ipc_request("plugin:glue|slow", "{}"));
        glue.main().message(ipc_message("plugin:glue|slow", "{}"));
        // Posted so the quit runs after start returns, while both commands are still blocked on
        // the gate.
        glue.backend.post([&] { glue.shell.quit(); });
    };
    EXPECT_EQ(glue.backend.run(std::move(hooks)), 0);
    glue.main().scripts.clear();
    glue.gate->release();
    // Glue's destructor later calls release again, which does nothing, and then runs exit_sequence
    // once more.
    glue.shell.exit_sequence();
    // Both workers, the scheme request's and the message's, have ended.
    EXPECT_EQ(glue.gate->finished, 2);
    ASSERT_TRUE(exchange);
    EXPECT_EQ(exchange->responses, 0);
    // Each worker's reply remains queued as a task the stopped loop never ran, one per worker.
    EXPECT_EQ(glue.backend.pending(), 2u);
}

// ---- The fuzz corpus through the bridge ------------------------------------

std::vector<fs::path> fuzz_seeds() {
    // Collects every regular file under the seed directory, sorted so the seeds run in the same
    // order each time.
    std::vector<fs::path> seeds;
    for (const auto& entry :
         fs::recursive_directory_iterator(fs::path(LARKSPAN_SOURCE_DIR) / "tests/fuzz/seeds")) {
        if (entry.is_regular_file()) seeds.push_back(entry.path());
    }
    std::ranges::sort(seeds);
    return seeds;
}

std::string read_all(const fs::path& path) {
    // Opened in binary mode so seeds holding any bytes are read whole.
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(GlueFuzzCorpus, EverySeedIsSettledAsASchemeRequestAndAsAMessage) {
    const auto seeds = fuzz_seeds();
    ASSERT_FALSE(seeds.empty());
    for (const auto& seed : seeds) {
        SCOPED_TRACE(seed.string());
        const std::string bytes = read_all(seed);
        // A fresh fixture for each seed, so state left by one seed cannot change the next.
        Glue glue;
        glue.start();
        glue.backend.drain();
        glue.main().scripts.clear();

        // Whatever the seed holds, the scheme request must end answered once or left unanswered.
        auto exchange = glue.main().ipc_request(fuzz::seed_request(bytes));
        glue.backend.drain();
        EXPECT_TRUE(exchange->settled())
            << "responses " << exchange->responses << ", left " << exchange->left_unanswered;

        // A message gets one answer or console error at most, or nothing.
        glue.main().scripts.clear();
        // The same bytes as a raw script message must produce at most one script, and no seed may
        // make the shell quit.
        glue.main().message(bytes);
        glue.backend.drain();
        EXPECT_LE(glue.main().scripts.size(), 1u);
        EXPECT_FALSE(glue.backend.quit_called());
    }
}

}  // namespace
}  // namespace larkspan::fake
