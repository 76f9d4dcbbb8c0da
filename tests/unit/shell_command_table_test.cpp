/*
 * Tests `CommandTable`, which maps command names to handlers and dispatches an `Invocation`
 * against a `Shell`. A handler may take only the shell and invocation, may also take an argument
 * struct whose static `keys()` tuple names the JSON keys to read, and may take a `Reply` to answer
 * later. The `call` helpers build an `Invocation` whose responder stores its answer in an
 * `Outcome`. `failure_text` turns a failure's JSON-string data back into plain text. The cases
 * cover name lookup, replacement, unknown names, argument parsing and its error texts, per-key
 * checks, and deferred answers posted back from a worker thread.
 */
#include <cstdint>
#include <optional>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>

#include "shell/command_table.hpp"
#include "shell_stand_in.hpp"

namespace larkspan::shell {
namespace {

using bridge::Answer;

// Every kind of key an argument struct can hold.
struct ProbeArgs {
    std::string url;
    std::optional<std::string> with;
    std::uint32_t rid = 0;
    std::vector<std::string> paths;
    boost::json::value target;
    std::optional<boost::json::value> payload;
    // The tuple order is the order in which keys are read, so it decides which key an error names:
    // url, then with, rid, paths, target and payload.
    static auto keys() {
        return std::tuple{
            bridge::arg("url", &ProbeArgs::url),       bridge::arg("with", &ProbeArgs::with),
            bridge::arg("rid", &ProbeArgs::rid),       bridge::arg("paths", &ProbeArgs::paths),
            bridge::arg("target", &ProbeArgs::target), bridge::arg("payload", &ProbeArgs::payload)};
    }
};

// A per-key check. Its `fail` message becomes the whole answer, with no "invalid args" prefix
// added.
Result<void> not_secret(const std::string& name) {
    if (name == "secret") return fail("that name is taken");
    return {};
}

// A key with a check: the check's failure is the answer as it is, and comes
// before any later key is read.
struct CheckedArgs {
    std::string name;
    std::uint32_t count = 0;
    static auto keys() {
        return std::tuple{bridge::arg("name", &CheckedArgs::name, not_secret),
                          bridge::arg("count", &CheckedArgs::count)};
    }
};

// One call: its answer (if any) and whether the table knew the command.
struct Outcome {
    // This is `dispatch`'s return value; it is false when no handler has the name.
    bool known = false;
    // Stays empty when nothing responds during dispatch, as with unknown names or a `Reply` that
    // has not been used yet.
    std::optional<Answer> answer;
};

// Both labels are set to `label`. The responder writes into `outcome`, so only answers given
// before `dispatch` returns appear in the result.
Outcome call(const CommandTable& table, test::ShellStandIn& shell, std::string command,
             bridge::Body body, std::string label = "main") {
    Outcome outcome;
    Invocation invocation;
    invocation.command = std::move(command);
    invocation.body = std::move(body);
    invocation.window_label = label;
    invocation.webview_label = label;
    invocation.respond = bridge::Responder([&](Answer a) { outcome.answer = std::move(a); });
    outcome.known = table.dispatch(shell, invocation);
    return outcome;
}

// The JSON text is parsed before dispatch, and `boost::json::parse` throws on malformed text, so
// every test body must be valid JSON.
Outcome call(const CommandTable& table, test::ShellStandIn& shell, std::string command,
             const char* json) {
    return call(table, shell, std::move(command), bridge::Body(boost::json::parse(json)));
}

// Failure data is a JSON string literal such as "\"resource id 7 is invalid\"", so it is parsed
// and unquoted. A success shows its raw data in brackets, so a wrong kind still gives a readable
// mismatch.
std::string failure_text(const std::optional<Answer>& answer) {
    if (!answer) return "(no answer)";
    if (answer->kind != Answer::Kind::failure) return fmt::format("(success {})", answer->data);
    return std::string(boost::json::parse(answer->data).as_string());
}

TEST(CommandTable, DispatchesByNameWithTheCallersLabels) {
    CommandTable table;
    table.add("first",
              [](Shell&, const Invocation&) -> Result<Answer> { return Answer::ok_json("1"); });
    table.add("second", [](Shell&, const Invocation& call) -> Result<Answer> {
        // The webview label is echoed as a JSON string, so a call labelled "other" answers with
        // "\"other\"".
        return Answer::ok_json(boost::json::serialize(boost::json::string(call.webview_label)));
    });
    test::ShellStandIn shell;

    const auto first = call(table, shell, "first", "{}");
    EXPECT_TRUE(first.known);
    ASSERT_TRUE(first.answer);
    EXPECT_EQ(first.answer->kind, Answer::Kind::json);
    EXPECT_EQ(first.answer->data, "1");

    const auto second = call(table, shell, "second", "null", "other");
    ASSERT_TRUE(second.answer);
    EXPECT_EQ(second.answer->data, "\"other\"");

    EXPECT_TRUE(table.contains("first"));
    EXPECT_EQ(table.names(), (std::vector<std::string_view>{"first", "second"}));
}

TEST(CommandTable, AddingANameAgainReplacesItsHandler) {
    CommandTable table;
    table.add("x",
              [](Shell&, const Invocation&) -> Result<Answer> { return Answer::ok_json("1"); });
    table.add("x",
              [](Shell&, const Invocation&) -> Result<Answer> { return Answer::ok_json("2"); });
    test::ShellStandIn shell;
    // Only the second handler remains, and `names()` still lists "x" once.
    EXPECT_EQ(call(table, shell, "x", "{}").answer->data, "2");
    EXPECT_EQ(table.names().size(), 1u);
}

TEST(CommandTable, UnknownNamesAreLeftUnansweredForTheBridge) {
    CommandTable table;
    bool ran = false;
    table.add("open_url", [&](Shell&, const Invocation&) -> Result<Answer> {
        ran = true;
        return Answer::ok_null();
    });
    test::ShellStandIn shell;
    // Each near miss is unknown: a trailing space, a case change, or '|' prefixes and suffixes.
    // Matching is exact.
    for (const char* name :
         {"", "open", "open_url ", "OPEN_URL", "open_url|x", "plugin:x|open_url"}) {
        SCOPED_TRACE(name);
        const auto outcome = call(table, shell, name, "{}");
        EXPECT_FALSE(outcome.known);
        EXPECT_FALSE(outcome.answer);
    }
    EXPECT_FALSE(ran);
    // An empty table knows nothing, and leaves the responder to the caller.
    Invocation invocation;
    invocation.command = "open_url";
    invocation.respond = bridge::Responder([](Answer) {});
    EXPECT_FALSE(CommandTable().dispatch(shell, invocation));
    // `dispatch` left the responder in place when it did not know the name, so the caller can
    // still answer.
    EXPECT_TRUE(static_cast<bool>(invocation.respond));
}

TEST(CommandTable, AFailureIsAnsweredWithItsMessage) {
    CommandTable table;
    table.add("close", [](Shell&, const Invocation&) -> Result<Answer> {
        return fail("resource id 7 is invalid");
    });
    test::ShellStandIn shell;
    const auto outcome = call(table, shell, "close", "{}");
    ASSERT_TRUE(outcome.answer);
    EXPECT_EQ(outcome.answer->kind, Answer::Kind::failure);
    // The failure message is stored as a JSON string, quotes included.
    EXPECT_EQ(outcome.answer->data, "\"resource id 7 is invalid\"");
}

TEST(CommandTable, ArgumentsAreReadIntoTheirStructOnce) {
    CommandTable table;
    std::optional<ProbeArgs> seen;
    // The handler takes `ProbeArgs` by value; the table reads the body into it before the call.
    table.add("probe", [&](Shell&, const Invocation&, ProbeArgs args) -> Result<Answer> {
        seen = std::move(args);
        return Answer::ok_null();
    });
    test::ShellStandIn shell;

    // 4294967295 is the largest u32 and is accepted. One more, 4294967296, fails in the error
    // cases below.
    auto outcome = call(table, shell, "probe",
                        R"({"url":"https://a/","with":"firefox","rid":4294967295,
                            "paths":["/a","b"],"target":{"label":"main"},"payload":[1]})");
    ASSERT_TRUE(seen);
    EXPECT_EQ(outcome.answer->data, "null");
    EXPECT_EQ(seen->url, "https://a/");
    EXPECT_EQ(seen->with, "firefox");
    EXPECT_EQ(seen->rid, 4294967295u);
    EXPECT_EQ(seen->paths, (std::vector<std::string>{"/a", "b"}));
    EXPECT_EQ(boost::json::serialize(seen->target), R"({"label":"main"})");
    ASSERT_TRUE(seen->payload);
    EXPECT_EQ(boost::json::serialize(*seen->payload), "[1]");

    // Absent and null optional keys both read as none.
    seen.reset();
    // `target` accepts a string here because it is a raw JSON value, but a null target counts as
    // missing. `payload` is absent and `with` is null, and both read as none.
    call(table, shell, "probe", R"({"url":"u","with":null,"rid":0,"paths":[],"target":"main"})");
    ASSERT_TRUE(seen);
    EXPECT_FALSE(seen->with);
    EXPECT_FALSE(seen->payload);
    EXPECT_TRUE(seen->paths.empty());
}

// The argument errors, word for word, for every kind of key. The handler
// never runs.
TEST(CommandTable, ArgumentErrorsKeepTheBridgesTexts) {
    struct Case {
        const char* body;
        const char* text;
    };
    const std::string good_tail = R"("rid":1,"paths":["/a"],"target":"main")";
    // A null or array body has no keys, so the first key reports missing. A null `rid` or `target`
    // counts as missing, while a null `url` is a type error. Floats such as 1.0 are rejected for
    // u32, and 2.0 keeps its decimal point in the text.
    const Case cases[] = {
        {R"({})", "invalid args `url` for command `probe`: command probe missing required key url"},
        {R"(null)",
         "invalid args `url` for command `probe`: command probe missing required key url"},
        {R"([1,2])",
         "invalid args `url` for command `probe`: command probe missing required key url"},
        {R"({"url":null})",
         "invalid args `url` for command `probe`: invalid type: null, expected a string"},
        {R"({"url":5})",
         "invalid args `url` for command `probe`: invalid type: integer `5`, expected a string"},
        {R"({"url":-5})",
         "invalid args `url` for command `probe`: invalid type: integer `-5`, expected a string"},
        {R"({"url":1.5})",
         "invalid args `url` for command `probe`: invalid type: floating point `1.5`, expected a "
         "string"},
        {R"({"url":2.0})",
         "invalid args `url` for command `probe`: invalid type: floating point `2.0`, expected a "
         "string"},
        {R"({"url":true})",
         "invalid args `url` for command `probe`: invalid type: boolean `true`, expected a string"},
        {R"({"url":[]})",
         "invalid args `url` for command `probe`: invalid type: sequence, expected a string"},
        {R"({"url":{}})",
         "invalid args `url` for command `probe`: invalid type: map, expected a string"},
        {R"({"url":"u","with":7})",
         "invalid args `with` for command `probe`: invalid type: integer `7`, expected a string"},
        {R"({"url":"u"})",
         "invalid args `rid` for command `probe`: command probe missing required key rid"},
        {R"({"url":"u","rid":null})",
         "invalid args `rid` for command `probe`: command probe missing required key rid"},
        {R"({"url":"u","rid":-1})",
         "invalid args `rid` for command `probe`: invalid type: integer `-1`, expected u32"},
        {R"({"url":"u","rid":4294967296})",
         "invalid args `rid` for command `probe`: invalid type: integer `4294967296`, expected "
         "u32"},
        {R"({"url":"u","rid":1.0})",
         "invalid args `rid` for command `probe`: invalid type: floating point `1.0`, expected "
         "u32"},
        {R"({"url":"u","rid":"1"})",
         "invalid args `rid` for command `probe`: invalid type: string \"1\", expected u32"},
        {R"({"url":"u","rid":1})",
         "invalid args `paths` for command `probe`: command probe missing required key paths"},
        {R"({"url":"u","rid":1,"paths":"/a"})",
         "invalid args `paths` for command `probe`: invalid type: string \"/a\", expected a "
         "sequence"},
        {R"({"url":"u","rid":1,"paths":["/a",3]})",
         "invalid args `paths` for command `probe`: invalid type: integer `3`, expected path "
         "string"},
        {R"({"url":"u","rid":1,"paths":[]})",
         "invalid args `target` for command `probe`: command probe missing required key target"},
        {R"({"url":"u","rid":1,"paths":[],"target":null})",
         "invalid args `target` for command `probe`: command probe missing required key target"},
        // The first key that fails is the one named.
        {R"({"url":1,"with":2,"rid":"x"})",
         "invalid args `url` for command `probe`: invalid type: integer `1`, expected a string"},
        {R"({"with":2})",
         "invalid args `url` for command `probe`: command probe missing required key url"},
    };
    CommandTable table;
    int runs = 0;
    table.add("probe", [&](Shell&, const Invocation&, ProbeArgs) -> Result<Answer> {
        ++runs;
        return Answer::ok_null();
    });
    test::ShellStandIn shell;
    // Every body must still be a known command answered with a failure; `runs` proves the handler
    // never ran.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        const auto outcome = call(table, shell, "probe", c.body);
        EXPECT_TRUE(outcome.known);
        ASSERT_TRUE(outcome.answer);
        EXPECT_EQ(outcome.answer->kind, Answer::Kind::failure);
        EXPECT_EQ(failure_text(outcome.answer), c.text);
    }
    EXPECT_EQ(runs, 0);

    // A bytes body carries no keys.
    const auto bytes = call(table, shell, "probe", bridge::Body(bridge::RawBytes{"\x01\x02"}));
    EXPECT_EQ(failure_text(bytes.answer),
              "invalid args `url` for command `probe`: command probe expected a value for key url "
              "but the IPC call used a bytes payload");
    EXPECT_EQ(runs, 0);
}

TEST(CommandTable, AKeysCheckFailsWithItsOwnTextBeforeLaterKeysAreRead) {
    CommandTable table;
    std::vector<std::string> seen;
    table.add("name", [&](Shell&, const Invocation&, CheckedArgs args) -> Result<Answer> {
        seen.push_back(fmt::format("{}:{}", args.name, args.count));
        return Answer::ok_null();
    });
    test::ShellStandIn shell;
    // The check on "secret" fails before `count` is read, so the missing count is never reported.
    EXPECT_EQ(failure_text(call(table, shell, "name", R"({"name":"secret"})").answer),
              "that name is taken");
    EXPECT_EQ(failure_text(call(table, shell, "name", R"({"name":"secret","count":1})").answer),
              "that name is taken");
    EXPECT_EQ(failure_text(call(table, shell, "name", R"({"name":"open"})").answer),
              "invalid args `count` for command `name`: command name missing required key count");
    // A non-string name fails as a type error before the check runs, so "that name is taken" never
    // appears here.
    EXPECT_EQ(
        failure_text(call(table, shell, "name", R"({"name":5,"count":1})").answer),
        "invalid args `name` for command `name`: invalid type: integer `5`, expected a string");
    EXPECT_TRUE(seen.empty());
    // Only a body that passes both keys reaches the handler, which records "open:2".
    EXPECT_EQ(call(table, shell, "name", R"({"name":"open","count":2})").answer->data, "null");
    EXPECT_EQ(seen, std::vector<std::string>{"open:2"});
}

// A handler that answers later keeps its Reply; the page hears nothing until
// it is used, then exactly the first answer.
TEST(CommandTable, LaterAnswersArriveWhenTheReplyIsUsed) {
    CommandTable table;
    std::vector<Reply> pending;
    // The handler returns nothing and moves its `Reply` out, so `dispatch` sends no answer of its
    // own.
    table.add("wait",
              [&](Shell&, const Invocation&, Reply reply) { pending.push_back(std::move(reply)); });
    test::ShellStandIn shell;

    std::vector<Answer> answers;
    Invocation invocation;
    invocation.command = "wait";
    invocation.respond = bridge::Responder([&](Answer a) { answers.push_back(std::move(a)); });
    // `dispatch` reports the command as known even though no answer has been sent yet.
    ASSERT_TRUE(table.dispatch(shell, invocation));
    ASSERT_EQ(pending.size(), 1u);
    EXPECT_TRUE(answers.empty());

    // Only the first use of the `Reply` reaches the responder. The second success and the later
    // failure are dropped.
    pending[0](Answer::ok_json("42"));
    pending[0](Answer::ok_json("43"));
    pending[0](fail("too late"));
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].data, "42");
}

TEST(CommandTable, LaterAnswersMayComeFromTheWorkerPool) {
    CommandTable table;
    // The handler moves both the parsed args and the `Reply` into a task for the worker pool. A
    // count of 0 answers with a failure.
    table.add("open", [](Shell& shell, const Invocation&, CheckedArgs args, Reply reply) {
        shell.spawn([args = std::move(args), reply = std::move(reply)]() mutable {
            // Returning the void result of `reply(...)` is allowed in a void lambda and ends the
            // task early.
            if (args.count == 0) return reply(fail("nothing to open"));
            reply(Answer::ok_json(std::to_string(args.count)));
        });
    });
    test::ShellStandIn shell;

    // Arguments are checked before anything is spawned.
    auto outcome = call(table, shell, "open", R"({"name":"secret","count":1})");
    EXPECT_EQ(failure_text(outcome.answer), "that name is taken");
    EXPECT_TRUE(shell.spawned.empty());

    std::vector<Answer> answers;
    // Answers given on a worker travel to the UI thread (this one) as posted tasks.
    std::vector<std::function<void()>> posted;
    for (const char* body : {R"({"name":"a","count":3})", R"({"name":"b","count":0})"}) {
        Invocation invocation;
        invocation.command = "open";
        invocation.body = boost::json::parse(body);
        // The second callable receives the task that will deliver an answer given off the UI
        // thread. Here such tasks are queued so the test can run them itself.
        invocation.respond = bridge::Responder(
            [&](Answer a) { answers.push_back(std::move(a)); },
            [&](std::function<void()> task) { posted.push_back(std::move(task)); });
        ASSERT_TRUE(table.dispatch(shell, invocation));
    }
    EXPECT_TRUE(answers.empty());
    ASSERT_EQ(shell.spawned.size(), 2u);
    // The spawned tasks run on a separate thread, so each `reply` happens off this thread and only
    // queues a posted task.
    std::thread worker([&] { shell.run_spawned(); });
    worker.join();
    EXPECT_TRUE(answers.empty());
    ASSERT_EQ(posted.size(), 2u);
    // Running the posted tasks in order delivers "3" for count 3, then the failure for count 0.
    for (auto& task : posted) task();
    ASSERT_EQ(answers.size(), 2u);
    EXPECT_EQ(answers[0].kind, Answer::Kind::json);
    EXPECT_EQ(answers[0].data, "3");
    EXPECT_EQ(failure_text(answers[1]), "nothing to open");
}

}  // namespace
}  // namespace larkspan::shell
