/*
 * Drives the opener extension through its invoke entry point the way the bridge would. A fake
 * shell holds the global and command scopes and queues worker tasks, and a desktop records every
 * open and reveal instead of launching anything. The call helper builds an Invocation, runs the
 * queued tasks and returns the answer, so each test can check the answer text and the recorded
 * calls together. A derived fixture adds a temporary directory tree and a command scope grant for
 * the path tests. The last test uses the real desktop services to see which arguments a launched
 * program receives.
 */
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <boost/json/parse.hpp>

#include "opener/opener_extension.hpp"
#include "opener_stand_in.hpp"
#include "shell_stand_in.hpp"

namespace larkspan::scripts_data {
// Declared here so the extension's page script can be compared with this exact text.
extern const std::string_view link_click_js;
}

namespace larkspan::opener {
namespace {

namespace fs = std::filesystem;
using boost::json::parse;
using bridge::Answer;

// The shell as the extension sees it. Tasks handed to the worker pool wait
// until the test runs them.
class FakeShell : public test::ShellStandIn {
  public:
    // Gives the shell an identifier and lets the global opener scope allow mail, phone, http and
    // https URLs. The open_url cases show these patterns are case-sensitive.
    FakeShell() {
        context_.config.identifier = "ru.orvane.larkspan";
        for (const char* pattern : {"mailto:*", "tel:*", "http://*", "https://*"}) {
            opener_scope.allow.push_back(boost::json::value{{"url", pattern}});
        }
    }

    // Only the "opener" extension sees these scope lists; any other name gets empty ones.
    bridge::ScopeLists global_scope(std::string_view extension) const override {
        return extension == "opener" ? opener_scope : bridge::ScopeLists{};
    }

    // Public so a test can replace or extend the allow list before calling.
    bridge::ScopeLists opener_scope;
};

struct Opened {
    std::string target;
    std::optional<std::string> program;
    // Defaulted equality lets whole vectors of recorded opens be compared in one EXPECT_EQ.
    bool operator==(const Opened&) const = default;
};

// Records each request and returns outcome for it. The mutex guards the vectors because requests
// come from spawned tasks rather than from invoke itself.
class RecordingDesktop : public Desktop {
  public:
    Result<void> open(const std::string& target,
                      const std::optional<std::string>& program) override {
        std::lock_guard lock(mutex_);
        opened.push_back({target, program});
        return outcome;
    }
    Result<void> reveal(const std::vector<std::string>& paths) override {
        std::lock_guard lock(mutex_);
        revealed.push_back(paths);
        return outcome;
    }

    std::vector<Opened> opened;
    std::vector<std::vector<std::string>> revealed;
    // Returned by every open and reveal. A test sets it to a failure to see that message passed
    // back to the page.
    Result<void> outcome;

  private:
    std::mutex mutex_;
};

class OpenerExtensionTest : public testing::Test {
  protected:
    void SetUp() override {
        // The desktop pointer is shared with the extension, so the test can read what it recorded.
        // Setup gets null settings, so the defaults apply.
        extension_ = OpenerBuilder().desktop(desktop_).build();
        ASSERT_TRUE(extension_->setup(shell_, nullptr).has_value());
    }

    // Sends one command and answers what the page would receive.
    std::optional<Answer> call(const std::string& command, bridge::Body body,
                               std::vector<bridge::CommandGrant> grants = {}) {
        std::optional<Answer> answer;
        shell::Invocation invocation;
        invocation.command = command;
        invocation.body = std::move(body);
        invocation.window_label = "main";
        invocation.webview_label = "main";
        invocation.grants = std::move(grants);
        // The responder writes into the local answer, captured by reference. invoke must report
        // true, meaning the extension takes the command. The answer is set only once run_spawned
        // runs the queued task; if nothing responds, nullopt comes back.
        invocation.respond = bridge::Responder([&](Answer a) { answer = std::move(a); });
        EXPECT_TRUE(extension_->invoke(shell_, invocation));
        shell_.run_spawned();
        return answer;
    }

    std::optional<Answer> call(const std::string& command, const char* json,
                               std::vector<bridge::CommandGrant> grants = {}) {
        // Overload that parses a JSON literal into the body.
        return call(command, bridge::Body(parse(json)), std::move(grants));
    }

    // A failure's data is a JSON-encoded string, so it is parsed and unwrapped to give the plain
    // message. A missing answer or a success yields a marker text that none of the expected
    // messages here match.
    static std::string failure_text(const std::optional<Answer>& answer) {
        if (!answer) return "(no answer)";
        if (answer->kind != Answer::Kind::failure) return "(success " + answer->data + ")";
        return std::string(parse(answer->data).as_string());
    }
    // Success for these commands is a JSON answer whose text is exactly "null".
    static bool is_null_success(const std::optional<Answer>& answer) {
        return answer && answer->kind == Answer::Kind::json && answer->data == "null";
    }

    FakeShell shell_;
    std::shared_ptr<RecordingDesktop> desktop_ = std::make_shared<RecordingDesktop>();
    // Rebuilt in each SetUp.
    std::unique_ptr<OpenerExtension> extension_;
};

TEST_F(OpenerExtensionTest, IsNamedOpenerAndInstallsTheLinkClickScriptWhenSwitchedOn) {
    EXPECT_EQ(extension_->name(), "opener");
    EXPECT_EQ(extension_->page_script(), std::string(scripts_data::link_click_js));
    // The script must call the opener plugin's open_url command. When link clicking is switched
    // off, the extension installs no script.
    EXPECT_NE(scripts_data::link_click_js.find("plugin:opener|open_url"), std::string_view::npos);
    EXPECT_EQ(OpenerBuilder().open_links_on_click(false).build()->page_script(), std::nullopt);
}

TEST_F(OpenerExtensionTest, SetupReadsSettingsAndRejectsMalformedOnes) {
    struct Case {
        const char* settings;
        std::optional<bool> literal_dot;
        const char* error;
    };
    // Null settings, an empty object or a null key leave require_literal_leading_dot unset, and
    // the effective rule then defaults to true. Unknown keys are ignored. A value of the wrong
    // type, or settings that are not an object, fail setup with the message shown and leave no
    // state.
    const Case cases[] = {
        {"null", std::nullopt, nullptr},
        {"{}", std::nullopt, nullptr},
        {R"({"requireLiteralLeadingDot": null})", std::nullopt, nullptr},
        {R"({"requireLiteralLeadingDot": false, "other": 1})", false, nullptr},
        {R"({"requireLiteralLeadingDot": true})", true, nullptr},
        {R"({"requireLiteralLeadingDot": 1})", std::nullopt,
         "invalid opener settings: `requireLiteralLeadingDot`: invalid type: integer `1`, "
         "expected a boolean"},
        {R"("yes")", std::nullopt,
         "invalid opener settings: invalid type: string \"yes\", expected a map"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.settings);
        // A fresh extension for each case, so a failed setup cannot inherit state from an earlier
        // success.
        OpenerExtension extension(true, desktop_);
        auto done = extension.setup(shell_, parse(c.settings));
        if (c.error != nullptr) {
            ASSERT_FALSE(done.has_value());
            EXPECT_EQ(done.error().message, c.error);
            EXPECT_EQ(extension.state(), nullptr);
            continue;
        }
        ASSERT_TRUE(done.has_value()) << done.error().message;
        ASSERT_NE(extension.state(), nullptr);
        EXPECT_EQ(extension.state()->settings.require_literal_leading_dot, c.literal_dot);
        EXPECT_EQ(extension.state()->require_literal_leading_dot(), c.literal_dot.value_or(true));
    }
}

TEST_F(OpenerExtensionTest, OtherCommandNamesAreLeftToTheBridge) {
    // Command names match exactly: other commands, a different case, an empty name and text after
    // a pipe are all declined.
    for (const char* command : {"open", "open_file", "OPEN_URL", "", "open_url|x"}) {
        SCOPED_TRACE(command);
        bool answered = false;
        shell::Invocation invocation;
        invocation.command = command;
        invocation.body = parse(R"({"url": "https://x"})");
        invocation.respond = bridge::Responder([&](Answer) { answered = true; });
        // invoke returns false and nothing answers, even after queued tasks run, which leaves the
        // command to the bridge.
        EXPECT_FALSE(extension_->invoke(shell_, invocation));
        shell_.run_spawned();
        EXPECT_FALSE(answered);
    }
}

TEST_F(OpenerExtensionTest, BadArgumentsAreAnsweredWithTheBridgesMessages) {
    struct Case {
        const char* command;
        std::optional<const char*> json;  // none: a raw-bytes body
        const char* error;
    };
    // Each message names the argument and the command, then gives the reason: a missing key, a
    // bytes body, or the JSON type found against the type wanted. An array body counts as having
    // no keys. "with" is checked even when "url" is fine, and each element of paths must be a
    // string.
    const Case cases[] = {
        {"open_url", "{}",
         "invalid args `url` for command `open_url`: command open_url missing required key url"},
        {"open_url", "[]",
         "invalid args `url` for command `open_url`: command open_url missing required key url"},
        {"open_url", std::nullopt,
         "invalid args `url` for command `open_url`: command open_url expected a value for key "
         "url but the IPC call used a bytes payload"},
        {"open_url", R"({"url": 5})",
         "invalid args `url` for command `open_url`: invalid type: integer `5`, expected a string"},
        {"open_url", R"({"url": null})",
         "invalid args `url` for command `open_url`: invalid type: null, expected a string"},
        {"open_url", R"({"url": {"href": "https://x"}})",
         "invalid args `url` for command `open_url`: invalid type: map, expected a string"},
        {"open_url", R"({"url": "https://x", "with": true})",
         "invalid args `with` for command `open_url`: invalid type: boolean `true`, expected a "
         "string"},
        {"open_path", R"({"with": "gimp"})",
         "invalid args `path` for command `open_path`: command open_path missing required key "
         "path"},
        {"open_path", R"({"path": ["/a"]})",
         "invalid args `path` for command `open_path`: invalid type: sequence, expected a string"},
        {"reveal_item_in_dir", "{}",
         "invalid args `paths` for command `reveal_item_in_dir`: command reveal_item_in_dir "
         "missing required key paths"},
        {"reveal_item_in_dir", R"({"paths": "/tmp"})",
         "invalid args `paths` for command `reveal_item_in_dir`: invalid type: string \"/tmp\", "
         "expected a sequence"},
        {"reveal_item_in_dir", R"({"paths": ["/tmp", 1.5]})",
         "invalid args `paths` for command `reveal_item_in_dir`: invalid type: floating point "
         "`1.5`, expected path string"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.error);
        bridge::Body body =
            c.json ? bridge::Body(parse(*c.json)) : bridge::Body(bridge::RawBytes{"\x01\x02"});
        EXPECT_EQ(failure_text(call(c.command, std::move(body))), c.error);
    }
    // Argument errors are reported before the desktop is reached.
    EXPECT_TRUE(desktop_->opened.empty());
    EXPECT_TRUE(desktop_->revealed.empty());
}

TEST_F(OpenerExtensionTest, OpenUrlFollowsTheMainWindowRules) {
    struct Case {
        const char* json;
        std::optional<std::string> error;  // none: answered null and opened
    };
    const Case cases[] = {
        {R"({"url": "https://"})", std::nullopt},
        {R"({"url": "https://example.com/a b?c=\"d\""})", std::nullopt},
        {R"({"url": "mailto:someone@example.com", "with": null})", std::nullopt},
        {R"({"url": "tel:+15551234"})", std::nullopt},
        {R"({"url": "HTTPS://example.com"})", "Not allowed to open url HTTPS://example.com"},
        {R"({"url": "file:///etc/passwd"})", "Not allowed to open url file:///etc/passwd"},
        {R"({"url": "https://example.com", "with": "Safari"})",
         "Not allowed to open url https://example.com with Safari"},
        {R"({"url": "https://example.com", "with": "inAppBrowser"})",
         "Not allowed to open url https://example.com with inAppBrowser"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        desktop_->opened.clear();
        const auto answer = call("open_url", c.json);
        if (c.error) {
            EXPECT_EQ(failure_text(answer), *c.error);
            EXPECT_TRUE(desktop_->opened.empty());
            continue;
        }
        EXPECT_TRUE(is_null_success(answer)) << failure_text(answer);
        const auto args = parse(c.json).as_object();
        EXPECT_EQ(desktop_->opened,
                  (std::vector<Opened>{{std::string(args.at("url").as_string()), std::nullopt}}));
    }
}

TEST_F(OpenerExtensionTest, OpenUrlRunsOnTheWorkerPoolAndPassesLauncherFailuresOn) {
    std::optional<Answer> answer;
    shell::Invocation invocation;
    invocation.command = "open_url";
    invocation.body = parse(R"({"url": "https://example.com"})");
    invocation.respond = bridge::Responder([&](Answer a) { answer = std::move(a); });
    // invoke returns at once with no answer and one queued task. The desktop is called only when
    // that task runs, and its error text becomes the failure message unchanged.
    desktop_->outcome = fail("No such file or directory (os error 2)");
    ASSERT_TRUE(extension_->invoke(shell_, invocation));
    EXPECT_FALSE(answer.has_value());
    ASSERT_EQ(shell_.spawned.size(), 1u);
    EXPECT_TRUE(desktop_->opened.empty());
    shell_.run_spawned();
    EXPECT_EQ(failure_text(answer), "No such file or directory (os error 2)");
}

TEST_F(OpenerExtensionTest, InAppBrowserMeansTheDefaultHandlerOnceTheScopeAllowsIt) {
    // An entry with "app": true allows any program. "inAppBrowser" is then opened with no program,
    // i.e. the default handler, while any other name is passed on as the program.
    shell_.opener_scope.allow = {parse(R"({"url": "https://*", "app": true})")};
    EXPECT_TRUE(
        is_null_success(call("open_url", R"({"url": "https://a", "with": "inAppBrowser"})")));
    EXPECT_TRUE(is_null_success(call("open_url", R"({"url": "https://b", "with": "firefox"})")));
    EXPECT_EQ(desktop_->opened,
              (std::vector<Opened>{{"https://a", std::nullopt}, {"https://b", "firefox"}}));
}

TEST_F(OpenerExtensionTest, UnreadableScopeValueFailsTheCall) {
    // Scope entries are read on each call, so a broken entry added after setup fails the next call
    // with the pattern error wrapped in "error deserializing scope:".
    shell_.opener_scope.allow.push_back(parse(R"({"url": "https://[x"})"));
    EXPECT_EQ(failure_text(call("open_url", R"({"url": "https://x"})")),
              "error deserializing scope: Pattern syntax error near position 8: invalid range "
              "pattern");
    // A non-boolean app value matches no entry form. open_path reads the same global scope and
    // fails the same way.
    shell_.opener_scope.allow.back() = parse(R"({"url": "https://*", "app": 1})");
    EXPECT_EQ(failure_text(call("open_path", R"({"path": "/tmp"})")),
              "error deserializing scope: data did not match any variant of untagged enum "
              "EntryRaw");
    EXPECT_TRUE(desktop_->opened.empty());
}

// Path tests need real files: a temporary tree with docs and private directories, a hidden file,
// and a symlink from docs into private.
class OpenerExtensionPaths : public OpenerExtensionTest {
  protected:
    void SetUp() override {
        OpenerExtensionTest::SetUp();
        std::string templ = (fs::temp_directory_path() / "opener-ext-XXXXXX").string();
        ASSERT_NE(mkdtemp(templ.data()), nullptr);
        // Canonicalising removes any symlinks in the temporary directory's own path, so scope
        // patterns built from root_ line up with resolved paths.
        root_ = fs::canonical(templ).string();
        fs::create_directories(root_ + "/docs");
        fs::create_directories(root_ + "/private");
        for (const char* file : {"/docs/a.txt", "/docs/.env", "/private/key"}) {
            std::ofstream(root_ + file) << "x";
        }
        fs::create_symlink(root_ + "/private/key", root_ + "/docs/key-link");
        // open_path is granted only through a command scope.
        grant_.scope_id = 1;
        // Command scope 1 allows anything under docs, and .txt files in docs with gimp. grant_
        // points each invocation at this scope.
        auto& scope = shell_.context_.capabilities.command_scopes[1];
        scope.allow.push_back({{"path", root_ + "/docs/**"}});
        scope.allow.push_back({{"path", root_ + "/docs/*.txt"}, {"app", "gimp"}});
    }
    // Removes the whole tree, symlink included, after each test.
    void TearDown() override { fs::remove_all(root_); }

    std::optional<Answer> open_path(const std::string& path,
                                    std::optional<std::string> with = std::nullopt) {
        boost::json::object args{{"path", path}};
        if (with) args["with"] = *with;
        // Every open_path call carries the grant, so the command scope applies.
        return call("open_path", bridge::Body(boost::json::value(args)), {grant_});
    }

    std::string root_;
    bridge::CommandGrant grant_;
};

TEST_F(OpenerExtensionPaths, OpensAllowedPathsAsSentAndRefusesTheRest) {
    struct Case {
        std::string path;
        std::optional<std::string> with;
        bool allowed;
    };
    // The path is matched after resolving ".." and symlinks, but it is sent to the desktop as
    // written. So "docs/../docs/a.txt" opens as sent, and a file that does not exist yet is
    // allowed. Only the .txt entry names gimp, so firefox is refused. The hidden file fails
    // because "**" does not match a leading dot by default. Every route that resolves into private
    // is refused, including the symlink and a ".." through a missing directory.
    const Case cases[] = {
        {root_ + "/docs/a.txt", std::nullopt, true},
        {root_ + "/docs/../docs/a.txt", std::nullopt, true},
        {root_ + "/docs/new file.md", std::nullopt, true},
        {root_ + "/docs/a.txt", "gimp", true},
        {root_ + "/docs/a.txt", "firefox", false},
        {root_ + "/docs/.env", std::nullopt, false},
        {root_ + "/docs/key-link", std::nullopt, false},
        {root_ + "/docs/../private/key", std::nullopt, false},
        {root_ + "/docs/missing/../../private/key", std::nullopt, false},
        {root_ + "/private/key", std::nullopt, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path + " with " + c.with.value_or("(none)"));
        desktop_->opened.clear();
        const auto answer = open_path(c.path, c.with);
        if (!c.allowed) {
            // The refusal repeats the path as sent and names the program when one was given.
            EXPECT_EQ(failure_text(answer),
                      "Not allowed to open path " + c.path + (c.with ? " with " + *c.with : ""));
            EXPECT_TRUE(desktop_->opened.empty());
            continue;
        }
        EXPECT_TRUE(is_null_success(answer)) << failure_text(answer);
        EXPECT_EQ(desktop_->opened, (std::vector<Opened>{{c.path, c.with}}));
    }
}

TEST_F(OpenerExtensionPaths, LeadingDotRuleComesFromTheSettings) {
    // Running setup again replaces the settings; with the literal-dot rule off, "**" matches the
    // hidden file.
    ASSERT_TRUE(extension_->setup(shell_, parse(R"({"requireLiteralLeadingDot": false})")));
    EXPECT_TRUE(is_null_success(open_path(root_ + "/docs/.env")));
}

TEST_F(OpenerExtensionPaths, PatternThatDoesNotCompileFailsTheCall) {
    // A deny entry that does not compile fails the call even for an allowed path. The position is
    // root_.size() + 1 because the bracket follows root_ and a slash: for a six-character root it
    // sits at index 7. Unlike the global scope case, the message has no deserializing prefix.
    shell_.context_.capabilities.command_scopes[1].deny.push_back({{"path", root_ + "/[x"}});
    EXPECT_EQ(failure_text(open_path(root_ + "/docs/a.txt")),
              "Pattern syntax error near position " + std::to_string(root_.size() + 1) +
                  ": invalid range pattern");
}

TEST_F(OpenerExtensionPaths, RevealCanonicalisesEveryPathOrRevealsNothing) {
    // Builds a body whose "paths" array holds the given strings.
    const auto body = [](std::vector<std::string> paths) {
        boost::json::array list(paths.begin(), paths.end());
        return bridge::Body(boost::json::value{{"paths", list}});
    };
    // Reveal succeeds here without a grant. Each path is canonicalised before reaching the
    // desktop: the symlink becomes the private file it points to, and "docs/../docs" becomes docs.
    // An empty list still reaches the desktop as an empty reveal.
    EXPECT_TRUE(is_null_success(
        call("reveal_item_in_dir", body({root_ + "/docs/key-link", root_ + "/docs/../docs"}))));
    EXPECT_TRUE(is_null_success(call("reveal_item_in_dir", body({}))));
    // One missing path fails the whole call with the operating system's error, and nothing is
    // revealed for it. That is why only two reveals are recorded.
    EXPECT_EQ(failure_text(call("reveal_item_in_dir",
                                body({root_ + "/docs/a.txt", root_ + "/docs/missing"}))),
              "No such file or directory (os error 2)");
    EXPECT_EQ(desktop_->revealed, (std::vector<std::vector<std::string>>{
                                      {root_ + "/private/key", root_ + "/docs"}, {}}));
}

// Through the real launcher: whatever the page sends reaches the stand-in
// launcher as exactly one argument.
TEST(OpenerExtensionSystem, TargetsReachTheLauncherAsOneLiteralArgument) {
    testing_support::StandInPrograms programs;
    FakeShell shell;
    shell.opener_scope.allow = {parse(R"({"url": "https://*", "app": true})"),
                                parse(R"({"path": "**", "app": true})")};
    auto extension =
        OpenerBuilder().desktop(system_desktop(platform::make_desktop_services())).build();
    ASSERT_TRUE(extension->setup(shell, nullptr).has_value());

    struct Case {
        const char* command;
        const char* key;
        std::string target;
        std::optional<std::string> with;
    };
    // Targets full of shell syntax, quotes, a newline, surrounding spaces and leading dashes, with
    // "record" as a program name.
    const Case cases[] = {
        {"open_url", "url", "https://x/$(touch /tmp/opener-pwned)`id`;|&", std::nullopt},
        {"open_url", "url", "https://x/'a' \"b\"\nc\\d", std::nullopt},
        {"open_url", "url", "https://x/ spaced ", "inAppBrowser"},
        {"open_url", "url", "https://x/*?", "record"},
        {"open_path", "path", "-rf", std::nullopt},
        {"open_path", "path", "--help", "record"},
        {"open_path", "path", "name with 'quotes' and $HOME", "record"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.target);
        std::optional<Answer> answer;
        boost::json::object args{{c.key, c.target}};
        if (c.with) args["with"] = *c.with;
        shell::Invocation invocation;
        invocation.command = c.command;
        invocation.body = boost::json::value(args);
        invocation.respond = bridge::Responder([&](Answer a) { answer = std::move(a); });
        ASSERT_TRUE(extension->invoke(shell, invocation));
        shell.run_spawned();
        ASSERT_TRUE(answer.has_value());
        EXPECT_EQ(answer->kind, Answer::Kind::json) << answer->data;
        // Each launch must receive the target as its only argument, whichever program handles it.
        EXPECT_EQ(programs.take_args(), std::vector<std::string>{c.target});
        programs.remove("proc");
    }
    // The command substitution in the first URL must never have run.
    EXPECT_FALSE(fs::exists("/tmp/opener-pwned"));
}

}  // namespace
}  // namespace larkspan::opener
