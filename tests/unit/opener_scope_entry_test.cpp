/*
 * Tests reading scope entries from JSON and checking URLs against them. read_application reads the
 * app field into an Application kind, and accepts decides which requested program that kind
 * allows. read_entry_raw picks the url or path form. read_entry compiles url patterns and resolves
 * a leading $VARIABLE in paths through a directory lookup, either fake_directories or
 * xdg_base_directories. read_call_scope turns allow and deny lists into a CallScope and wraps any
 * failure as a deserializing error. url_allowed checks a URL plus an optional program, with deny
 * winning. collect_scope_values gathers the lists of granted command scopes ahead of the global
 * lists.
 */
#include <cstdlib>
#include <string>

#include <glib.h>
#include <gtest/gtest.h>
#include <boost/json/parse.hpp>

#include "opener/call_scope.hpp"
#include "opener/scope_entry.hpp"
#include "opener/scope_path.hpp"

namespace larkspan::opener {
namespace {

using boost::json::parse;

// A fixed set of directories: $HOME is /fake/home, $APPDATA is missing on
// this "system", $RESOURCE cannot be told.
Result<std::optional<std::string>> fake_directories(BaseDirectory directory) {
    // Every other BaseDirectory gets an empty optional, meaning the directory does not exist. The
    // resource case returns an error, which read_entry passes on unchanged.
    switch (directory) {
        case BaseDirectory::home:
            return std::optional<std::string>("/fake/home");
        case BaseDirectory::app_config:
            return std::optional<std::string>("/fake/config/ru.orvane.larkspan");
        case BaseDirectory::resource:
            return fail("cannot find the executable's directory");
        default:
            return std::optional<std::string>();
    }
}

TEST(OpenerApplication, ReadsNullBooleanOrStringOnly) {
    using Kind = Application::Kind;
    struct Case {
        const char* json;
        Kind kind;
    };
    // JSON null and a missing value (nullptr) both give default_handler. true, false and a string
    // give any, none and named. Numbers, arrays and objects all fail with one fixed message.
    for (const Case& c : {Case{"null", Kind::default_handler}, Case{"true", Kind::any},
                          Case{"false", Kind::none}, Case{"\"Safari\"", Kind::named}}) {
        SCOPED_TRACE(c.json);
        const auto value = parse(c.json);
        auto app = read_application(&value);
        ASSERT_TRUE(app.has_value());
        EXPECT_EQ(app->kind(), c.kind);
    }
    EXPECT_EQ(read_application(nullptr)->kind(), Kind::default_handler);
    for (const char* json : {"5", "1.5", "[]", "{}", "[\"Safari\"]"}) {
        SCOPED_TRACE(json);
        const auto value = parse(json);
        auto app = read_application(&value);
        ASSERT_FALSE(app.has_value());
        EXPECT_EQ(app.error().message,
                  "data did not match any variant of untagged enum Application");
    }
}

TEST(OpenerApplication, AcceptsWithByRule) {
    const std::optional<std::string> none;
    const std::optional<std::string> safari = "Safari";
    const std::optional<std::string> empty = "";
    const Application default_handler;
    const Application any = Application::of(Application::Kind::any);
    const Application nothing = Application::of(Application::Kind::none);
    const Application named = Application::named("Safari");

    // default_handler accepts only a request with no program, not even an empty name. any accepts
    // everything and none accepts nothing. named compares exactly, so case and trailing spaces
    // matter.
    EXPECT_TRUE(default_handler.accepts(none));
    EXPECT_FALSE(default_handler.accepts(safari));
    EXPECT_FALSE(default_handler.accepts(empty));
    EXPECT_TRUE(any.accepts(none));
    EXPECT_TRUE(any.accepts(safari));
    EXPECT_FALSE(nothing.accepts(none));
    EXPECT_FALSE(nothing.accepts(safari));
    EXPECT_TRUE(named.accepts(safari));
    EXPECT_FALSE(named.accepts(none));
    EXPECT_FALSE(named.accepts(std::string("safari")));
    EXPECT_FALSE(named.accepts(std::string("Safari ")));
}

TEST(OpenerEntryRaw, TriesUrlFormThenPathForm) {
    struct Case {
        const char* json;
        EntryRaw::Kind kind;
        const char* text;
    };
    // A url string wins even when path is also present, while a url of the wrong type falls back
    // to path. Unknown keys such as "extra" are ignored.
    const Case cases[] = {
        {R"({"url": "https://*"})", EntryRaw::Kind::url, "https://*"},
        {R"({"path": "$HOME/x"})", EntryRaw::Kind::path, "$HOME/x"},
        {R"({"url": "a", "path": "/b"})", EntryRaw::Kind::url, "a"},
        {R"({"url": 5, "path": "/b"})", EntryRaw::Kind::path, "/b"},
        {R"({"url": "a", "app": null, "extra": 1})", EntryRaw::Kind::url, "a"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        auto raw = read_entry_raw(parse(c.json));
        ASSERT_TRUE(raw.has_value()) << raw.error().message;
        EXPECT_EQ(raw->kind, c.kind);
        EXPECT_EQ(raw->text, c.text);
    }
    auto with_app = read_entry_raw(parse(R"({"path": "/b", "app": "Preview"})"));
    ASSERT_TRUE(with_app.has_value());
    EXPECT_EQ(with_app->app.kind(), Application::Kind::named);
    EXPECT_EQ(with_app->app.program(), "Preview");
}

TEST(OpenerEntryRaw, RejectsValuesThatFitNeitherForm) {
    // These are rejected: non-objects, an empty object, a known key whose value has the wrong
    // type, a key that differs only in case, and a valid entry whose app is neither null, a
    // boolean nor a string.
    for (const char* json :
         {R"("https://*")", "null", "5", "[]", "{}", R"({"url": null})", R"({"path": 1})",
          R"({"URL": "https://*"})", R"({"url": "https://*", "app": 5})",
          R"({"path": "/x", "app": ["a"]})"}) {
        SCOPED_TRACE(json);
        auto raw = read_entry_raw(parse(json));
        ASSERT_FALSE(raw.has_value());
        EXPECT_EQ(raw.error().message, "data did not match any variant of untagged enum EntryRaw");
    }
}

TEST(OpenerEntry, CompilesUrlPatternWhenRead) {
    auto entry = read_entry(parse(R"({"url": "https://[z-"})"), fake_directories);
    ASSERT_FALSE(entry.has_value());
    EXPECT_EQ(entry.error().message, "Pattern syntax error near position 8: invalid range pattern");

    entry = read_entry(parse(R"({"url": "https://**x"})"), fake_directories);
    ASSERT_FALSE(entry.has_value());
    EXPECT_EQ(entry.error().message,
              "Pattern syntax error near position 10: recursive wildcards must form a single path "
              "component");
}

TEST(OpenerEntry, ResolvesPathVariablesAndDropsParentComponents) {
    struct Case {
        const char* written;
        std::optional<std::string> resolved;
    };
    // A leading $NAME known to the lookup is replaced, and ".." components are dropped, not
    // applied. So "$HOME/a/../b" becomes /fake/home/a/b, "/etc/../../root/.ssh" stays under /etc,
    // and "../x" turns into the relative "x". Empty and "." components and trailing slashes
    // disappear. written_path keeps the original text in every case.
    const Case cases[] = {
        {"$HOME/a/../b", "/fake/home/a/b"},
        {"$HOME", "/fake/home"},
        {"$APPCONFIG/**", "/fake/config/ru.orvane.larkspan/**"},
        {"/etc/../../root/.ssh", "/etc/root/.ssh"},
        {"../x", "x"},
        {"//a/./b//c/", "/a/b/c"},
        {"$home/x", "$home/x"},        // variables are case-sensitive
        {"$NOPE/x", "$NOPE/x"},        // unknown names stay as written
        {"/a/$HOME/x", "/a/$HOME/x"},  // only a leading component is a variable
        {"$APPDATA/x", std::nullopt},  // a directory this system does not have
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.written);
        boost::json::value value = {{"path", c.written}};
        auto entry = read_entry(value, fake_directories);
        ASSERT_TRUE(entry.has_value()) << entry.error().message;
        EXPECT_TRUE(entry->is_path());
        EXPECT_EQ(entry->written_path, c.written);
        EXPECT_EQ(entry->path, c.resolved);
    }
    // An error from the lookup fails the whole entry instead of leaving it unresolved.
    auto failed = read_entry(parse(R"({"path": "$RESOURCE/x"})"), fake_directories);
    ASSERT_FALSE(failed.has_value());
    EXPECT_EQ(failed.error().message, "cannot find the executable's directory");
}

TEST(OpenerBaseDirectories, ResolveToXdgDirectoriesOfTheUser) {
    // Resolves against the real user's directories through GLib. The $APP... names get the given
    // identifier appended, and $TEMP maps to g_get_tmp_dir().
    const auto directories = xdg_base_directories("ru.orvane.larkspan");
    auto resolve = [&](const char* written) {
        boost::json::value value = {{"path", written}};
        auto entry = read_entry(value, directories);
        EXPECT_TRUE(entry.has_value());
        return entry ? entry->path : std::nullopt;
    };
    EXPECT_EQ(resolve("$HOME/x"), std::string(g_get_home_dir()) + "/x");
    EXPECT_EQ(resolve("$APPCONFIG"), std::string(g_get_user_config_dir()) + "/ru.orvane.larkspan");
    EXPECT_EQ(resolve("$APPCACHE/a"),
              std::string(g_get_user_cache_dir()) + "/ru.orvane.larkspan/a");
    EXPECT_EQ(resolve("$TEMP"), std::string(g_get_tmp_dir()));

    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    const std::optional<std::string> saved =
        runtime ? std::optional<std::string>(runtime) : std::nullopt;
    // The lookup reads XDG_RUNTIME_DIR when resolving, not when it is built: unset gives nullopt,
    // and set gives that directory. The variable is then restored to what it was.
    unsetenv("XDG_RUNTIME_DIR");
    EXPECT_EQ(resolve("$RUNTIME/x"), std::nullopt);
    setenv("XDG_RUNTIME_DIR", "/run/user/4242", 1);
    EXPECT_EQ(resolve("$RUNTIME/x"), "/run/user/4242/x");
    if (saved) {
        setenv("XDG_RUNTIME_DIR", saved->c_str(), 1);
    } else {
        unsetenv("XDG_RUNTIME_DIR");
    }
}

// The opener's global scope of the main window.
bridge::ScopeLists main_window_scope() {
    bridge::ScopeLists lists;
    // Four url entries with no app, so each one takes the default-handler rule.
    for (const char* pattern : {"mailto:*", "tel:*", "http://*", "https://*"}) {
        lists.allow.push_back(boost::json::value{{"url", pattern}});
    }
    return lists;
}

TEST(OpenerUrlRules, MainWindowEntriesAllowLowerCaseWebMailAndPhoneLinksWithoutProgram) {
    auto scope = read_call_scope(main_window_scope(), fake_directories);
    ASSERT_TRUE(scope.has_value()) << scope.error().message;
    struct Case {
        const char* url;
        std::optional<std::string> with;
        bool allowed;
    };
    // Matching is case-sensitive and anchored at the first character, so upper-case schemes and a
    // leading space fail, and schemes not listed are refused. Naming any program, even an empty
    // name, fails because these entries accept only the default handler.
    const Case cases[] = {
        {"https://", std::nullopt, true},
        {"https://example.com/a?b#c", std::nullopt, true},
        {"http://127.0.0.1:8080/", std::nullopt, true},
        {"mailto:someone@example.com", std::nullopt, true},
        {"tel:+15551234", std::nullopt, true},
        {"HTTPS://example.com", std::nullopt, false},
        {"Http://example.com", std::nullopt, false},
        {"MAILTO:a@b", std::nullopt, false},
        {"ftp://example.com", std::nullopt, false},
        {"file:///etc/passwd", std::nullopt, false},
        {"javascript:alert(1)", std::nullopt, false},
        {" https://example.com", std::nullopt, false},
        {"", std::nullopt, false},
        {"https://example.com", "Safari", false},
        {"https://example.com", "inAppBrowser", false},
        {"https://example.com", "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.url << " with " << c.with.value_or("(none)"));
        EXPECT_EQ(url_allowed(*scope, c.url, c.with), c.allowed);
    }
}

TEST(OpenerUrlRules, DeniedEntriesWinAndApplicationRulesSelectPrograms) {
    bridge::ScopeLists lists;
    lists.allow.push_back(parse(R"({"url": "https://*", "app": true})"));
    lists.allow.push_back(parse(R"({"url": "mailto:*", "app": "Mail"})"));
    lists.allow.push_back(parse(R"({"url": "tel:*", "app": false})"));
    lists.allow.push_back(parse(R"({"path": "/tmp/*"})"));  // never matches a URL
    lists.deny.push_back(parse(R"({"url": "https://evil.example/*", "app": true})"));
    auto scope = read_call_scope(lists, fake_directories);
    ASSERT_TRUE(scope.has_value()) << scope.error().message;

    // The deny entry beats the https allow, even for a program that the allow's app true would
    // take.
    EXPECT_TRUE(url_allowed(*scope, "https://ok.example/", std::nullopt));
    EXPECT_TRUE(url_allowed(*scope, "https://ok.example/", "firefox"));
    EXPECT_FALSE(url_allowed(*scope, "https://evil.example/x", std::nullopt));
    EXPECT_FALSE(url_allowed(*scope, "https://evil.example/x", "firefox"));
    // mailto needs exactly the named program. tel with app false allows nothing. The path entry
    // never matches URL text.
    EXPECT_TRUE(url_allowed(*scope, "mailto:a@b", "Mail"));
    EXPECT_FALSE(url_allowed(*scope, "mailto:a@b", std::nullopt));
    EXPECT_FALSE(url_allowed(*scope, "mailto:a@b", "mail"));
    EXPECT_FALSE(url_allowed(*scope, "tel:1", std::nullopt));
    EXPECT_FALSE(url_allowed(*scope, "/tmp/x", std::nullopt));
}

TEST(OpenerCallScope, UnreadableValueFailsWithDeserializingError) {
    struct Case {
        const char* allow;
        const char* deny;
        const char* error;
    };
    // Failures from entry reading, pattern compiling and directory lookup all get the "error
    // deserializing scope: " prefix, and a bad entry in deny fails the read just as one in allow
    // does.
    const Case cases[] = {
        {R"([{"url": "a["}])", "[]",
         "error deserializing scope: Pattern syntax error near position 1: invalid range pattern"},
        {R"([{"url": "https://*"}, 5])", "[]",
         "error deserializing scope: data did not match any variant of untagged enum EntryRaw"},
        {"[]", R"([{"url": "x", "app": {}}])",
         "error deserializing scope: data did not match any variant of untagged enum EntryRaw"},
        {R"([{"path": "$RESOURCE"}])", "[]",
         "error deserializing scope: cannot find the executable's directory"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.allow);
        bridge::ScopeLists lists;
        const auto allow = parse(c.allow);
        const auto deny = parse(c.deny);
        lists.allow.assign(allow.as_array().begin(), allow.as_array().end());
        lists.deny.assign(deny.as_array().begin(), deny.as_array().end());
        auto scope = read_call_scope(lists, fake_directories);
        ASSERT_FALSE(scope.has_value());
        EXPECT_EQ(scope.error().message, c.error);
    }
}

TEST(OpenerCallScope, CollectsCommandScopesOfGrantsBeforeTheGlobalScope) {
    bridge::CapabilitySet capabilities;
    // Scope 7 adds one allow and one deny entry. The default-constructed grant and the grant
    // naming scope 8, which command_scopes lacks, add nothing. The four global entries come last,
    // so allow holds 1 + 4 = 5 entries, with ftp first and https last.
    capabilities.command_scopes[7].allow.push_back(parse(R"({"url": "ftp://*"})"));
    capabilities.command_scopes[7].deny.push_back(parse(R"({"url": "https://bad/*"})"));
    bridge::CommandGrant with_scope;
    with_scope.scope_id = 7;
    bridge::CommandGrant unknown_scope;
    unknown_scope.scope_id = 8;
    const std::vector<bridge::CommandGrant> grants{bridge::CommandGrant{}, with_scope,
                                                   unknown_scope};

    const auto values = collect_scope_values(grants, capabilities, main_window_scope());
    ASSERT_EQ(values.allow.size(), 5u);
    EXPECT_EQ(values.allow[0], parse(R"({"url": "ftp://*"})"));
    EXPECT_EQ(values.allow[4], parse(R"({"url": "https://*"})"));
    ASSERT_EQ(values.deny.size(), 1u);

    auto scope = read_call_scope(values, fake_directories);
    ASSERT_TRUE(scope.has_value());
    EXPECT_TRUE(url_allowed(*scope, "ftp://x", std::nullopt));
    EXPECT_FALSE(url_allowed(*scope, "https://bad/x", std::nullopt));
}

}  // namespace
}  // namespace larkspan::opener
