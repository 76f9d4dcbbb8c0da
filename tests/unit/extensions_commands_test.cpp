/*
 * Drives the app, event, menu, resources and named extensions through their command entry point,
 * as a page in window "main" would. The fixture's call builds a shell::Invocation from a command
 * name and JSON text, and captures the single Answer through a Responder. It returns nullopt when
 * the extension does not own the command. The tests then inspect the shell_ object's recorded
 * emits, injected scripts, listener registry and resource table to confirm each command's side
 * effects. They also check that failures leave none.
 */
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <boost/json/parse.hpp>
#include <boost/url/parse.hpp>

#include "bridge/event_calls.hpp"
#include "extensions/app_extension.hpp"
#include "extensions/event_extension.hpp"
#include "extensions/menu_extension.hpp"
#include "extensions/named_extension.hpp"
#include "shell_stand_in.hpp"

namespace larkspan::extensions {
namespace {

using bridge::Answer;

// Every call claims this page as its origin; the listen test expects the injected script to be
// addressed to it.
constexpr std::string_view local_page_url = "kavra://localhost/index.html";
// One message is shared by every refused event name, whichever command reads it.
constexpr std::string_view invalid_name =
    "Event name must include only alphanumeric characters, `-`, `/`, `:` and `_`.";

class ExtensionCommands : public testing::Test {
  protected:
    // These two values are what the app extension's name and identifier commands answer.
    ExtensionCommands() {
        shell_.context_.package.name = "Larkspan";
        shell_.context_.config.identifier = "ru.orvane.larkspan";
    }

    // Sends one command to `extension` as the page local_page_url of window "main".
    // nullopt: the extension has no such command.
    std::optional<Answer> call(shell::Extension& extension, const std::string& command,
                               const char* json) {
        // The responder lambda writes here by reference, so only an answer delivered before invoke
        // returns is seen.
        std::optional<Answer> answer;
        shell::Invocation invocation;
        invocation.command = command;
        invocation.body = boost::json::parse(json);
        invocation.page_url = boost::urls::parse_absolute_uri(local_page_url).value();
        invocation.window_label = "main";
        invocation.webview_label = "main";
        invocation.respond = bridge::Responder([&](Answer a) { answer = std::move(a); });
        // A false return means the command is unknown; such a command must also stay silent.
        if (!extension.invoke(shell_, invocation)) {
            EXPECT_FALSE(answer) << "an unknown command was answered";
            return std::nullopt;
        }
        EXPECT_TRUE(answer) << command << " did not answer";
        return answer;
    }

    // A failure answer carries its message as a JSON string, so it is decoded for plain-text
    // comparison. A success is shown with its raw data, so a mismatch names what actually came
    // back.
    static std::string failure_text(const std::optional<Answer>& answer) {
        if (!answer) return "(no answer)";
        if (answer->kind != Answer::Kind::failure) return fmt::format("(success {})", answer->data);
        return std::string(boost::json::parse(answer->data).as_string());
    }

    // Shared by every call within one test, so listeners, scripts, emits and resources accumulate
    // until the fixture is rebuilt for the next test.
    test::ShellStandIn shell_;
};

TEST_F(ExtensionCommands, EveryExtensionLeavesUnknownNamesToTheBridge) {
    AppExtension app;
    EventExtension event;
    MenuExtension menu;
    ResourcesExtension resources;
    NamedExtension image("image");
    for (shell::Extension* extension :
         std::vector<shell::Extension*>{&app, &event, &menu, &resources, &image}) {
        SCOPED_TRACE(extension->name());
        // Names must match exactly: the empty name, a trailing space and a different letter case
        // are all unknown.
        for (const char* command : {"", "nope", "open_url", "close ", "Listen"}) {
            EXPECT_FALSE(call(*extension, command, "{}"));
        }
    }
    // A NamedExtension built from a name alone has no commands. The event extension lists its four
    // commands in alphabetical order.
    EXPECT_TRUE(image.commands().names().empty());
    EXPECT_EQ(event.commands().names(),
              (std::vector<std::string_view>{"emit", "emit_to", "listen", "unlisten"}));
}

TEST_F(ExtensionCommands, AppAnswersTheIdentity) {
    AppExtension app;
    // Answers are JSON text, so strings arrive quoted; name also accepts a null body.
    EXPECT_EQ(call(app, "name", "null")->data, "\"Larkspan\"");
    EXPECT_EQ(call(app, "identifier", "{}")->data, "\"ru.orvane.larkspan\"");
    EXPECT_EQ(call(app, "bundle_type", "{}")->data, "\"app\"");
    EXPECT_EQ(call(app, "kavra_version", "{}")->data, "\"2.11.0\"");
}

// Argument errors of the event commands, including where the name check
// falls among the reads.
TEST_F(ExtensionCommands, EventArgumentErrorsKeepTheirTextsAndOrder) {
    struct Case {
        const char* command;
        const char* body;
        std::string text;
    };
    // The order of reads shows here. With "a b" and no handler, listen reports the missing
    // handler, so the name is checked only after both reads. emit_to checks the name before
    // reading target, and a null target counts as missing.
    const Case cases[] = {
        {"listen", "{}",
         "invalid args `event` for command `listen`: command listen missing required key event"},
        {"listen", R"({"event":"a b"})",
         "invalid args `handler` for command `listen`: command listen missing required key "
         "handler"},
        {"listen", R"({"event":"ok","handler":-1})",
         "invalid args `handler` for command `listen`: invalid type: integer `-1`, expected u32"},
        {"listen", R"({"event":"a b","handler":1})", std::string(invalid_name)},
        {"listen", R"({"event":"","handler":1})", std::string(invalid_name)},
        {"unlisten", R"({"event":"ok"})",
         "invalid args `eventId` for command `unlisten`: command unlisten missing required key "
         "eventId"},
        {"emit", R"({"event":7})",
         "invalid args `event` for command `emit`: invalid type: integer `7`, expected a string"},
        {"emit", R"({"event":"a.b"})", std::string(invalid_name)},
        {"emit_to", R"({"event":"a.b"})", std::string(invalid_name)},
        {"emit_to", R"({"event":"ok","payload":1})",
         "invalid args `target` for command `emit_to`: command emit_to missing required key "
         "target"},
        {"emit_to", R"({"event":"ok","target":null})",
         "invalid args `target` for command `emit_to`: command emit_to missing required key "
         "target"},
    };
    EventExtension event;
    for (const auto& c : cases) {
        SCOPED_TRACE(fmt::format("{} {}", c.command, c.body));
        EXPECT_EQ(failure_text(call(event, c.command, c.body)), c.text);
    }
    // Failed calls must leave no emit, no injected script and no listener behind.
    EXPECT_TRUE(shell_.emitted.empty());
    EXPECT_TRUE(shell_.scripts.empty());
    EXPECT_FALSE(shell_.events().window_listens("main", "ok"));
}

TEST_F(ExtensionCommands, ListenRegistersInTheBusAndInTheAskingPage) {
    EventExtension event;
    const auto answer = call(event, "listen", R"({"event":"kavra://resize","handler":77})");
    ASSERT_TRUE(answer);
    ASSERT_EQ(answer->kind, Answer::Kind::json);
    // The new listener id arrives as bare JSON number text.
    const auto id = static_cast<std::uint32_t>(std::stoul(answer->data));
    // The listener is recorded under both the window label and the event name.
    EXPECT_EQ(shell_.events().listeners("main", "kavra://resize"), std::vector<std::uint32_t>{id});
    ASSERT_EQ(shell_.scripts.size(), 1u);
    EXPECT_EQ(shell_.scripts[0].label, "main");
    EXPECT_EQ(shell_.scripts[0].page_url, local_page_url);
    EXPECT_EQ(shell_.scripts[0].script,
              bridge::listener_registration_call("kavra://resize", id, 77));

    // Braces are doubled for fmt, and the id text is placed verbatim as eventId; unlisten answers
    // null.
    EXPECT_EQ(
        call(event, "unlisten",
             fmt::format(R"({{"event":"kavra://resize","eventId":{}}})", answer->data).c_str())
            ->data,
        "null");
    EXPECT_TRUE(shell_.events().listeners("main", "kavra://resize").empty());
}

TEST_F(ExtensionCommands, EmitReachesEveryWindowOrTheNamedTarget) {
    struct Case {
        const char* command;
        const char* body;
        std::string label;  // empty: every window
        std::string payload;
    };
    // An empty label means every window, and an absent or null payload becomes "null". An object
    // target with a label reaches that label. An object without one, or a non-object such as 5,
    // reaches every window.
    const Case cases[] = {
        {"emit", R"({"event":"done"})", "", "null"},
        {"emit", R"({"event":"done","payload":null})", "", "null"},
        {"emit", R"({"event":"done","payload":{"a":[1,"x"]}})", "", R"({"a":[1,"x"]})"},
        {"emit_to", R"({"event":"done","target":"other","payload":2})", "other", "2"},
        {"emit_to", R"({"event":"done","target":{"kind":"Window","label":"main"}})", "main",
         "null"},
        // A target without a label text reaches every window.
        {"emit_to", R"({"event":"done","target":{"kind":"Any"}})", "", "null"},
        {"emit_to", R"({"event":"done","target":5})", "", "null"},
    };
    EventExtension event;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        // Cleared so each case sees only its own emit.
        shell_.emitted.clear();
        EXPECT_EQ(call(event, c.command, c.body)->data, "null");
        ASSERT_EQ(shell_.emitted.size(), 1u);
        EXPECT_EQ(shell_.emitted[0].label, c.label);
        EXPECT_EQ(shell_.emitted[0].event.name, "done");
        EXPECT_EQ(shell_.emitted[0].event.payload_json, c.payload);
    }
}

TEST_F(ExtensionCommands, ResourcesCloseWhatTheMenuCreatedOnce) {
    MenuExtension menu;
    ResourcesExtension resources;
    const auto made = call(menu, "create_default", "{}");
    ASSERT_TRUE(made);
    // create_default answers a two-element array: a numeric resource id, then a string.
    const auto pair = boost::json::parse(made->data).as_array();
    ASSERT_EQ(pair.size(), 2u);
    const auto rid = pair[0].as_int64();
    EXPECT_TRUE(pair[1].is_string());
    // The created menu is registered as a resource of window "main".
    EXPECT_EQ(shell_.resources("main").size(), 1u);

    const std::string body = fmt::format(R"({{"rid":{}}})", rid);
    EXPECT_EQ(call(resources, "close", body.c_str())->data, "null");
    EXPECT_EQ(shell_.resources("main").size(), 0u);
    // Closing the same id a second time fails, so removal is permanent; the message names the id.
    EXPECT_EQ(failure_text(call(resources, "close", body.c_str())),
              fmt::format("resource id {} is invalid", rid));
    // The rid must be a JSON number; a numeric string is refused with a type error.
    EXPECT_EQ(failure_text(call(resources, "close", R"({"rid":"1"})")),
              "invalid args `rid` for command `close`: invalid type: string \"1\", expected u32");
}

}  // namespace
}  // namespace larkspan::extensions
