/*
 * Checks the path extension's eight commands end to end through invoke. outcome runs one command
 * against a fresh shell and flattens the answer to "ok <json>" or "error <message>", so every case
 * is a single string comparison. The extension receives two callbacks: test_directories, which
 * answers base-directory lookups, and a working-directory function used by resolve. Fixed results
 * from these keep every expected path predictable. Argument errors are compared word for word.
 */
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <boost/json/parse.hpp>
#include <boost/url/parse.hpp>

#include "extensions/path_extension.hpp"
#include "shell_stand_in.hpp"

namespace larkspan::extensions {
namespace {

using bridge::Answer;

// Stands in for the desktop: a home and an application data directory, no
// runtime directory, and a failure for the resource directory.
Result<std::optional<std::string>> test_directories(platform::BaseDirectory directory) {
    // Every directory not listed, Runtime included, falls to default and gets an empty optional,
    // which the extension reports as not available.
    switch (directory) {
        case platform::BaseDirectory::home:
            return std::optional<std::string>("/home/ada");
        case platform::BaseDirectory::app_data:
            return std::optional<std::string>("/home/ada/.local/share/ru.orvane.larkspan");
        case platform::BaseDirectory::resource:
            // This failure message reaches the page unchanged.
            return fail("cannot find the executable's directory");
        default:
            return std::optional<std::string>();
    }
}

// The command's answer as "ok <json>" or "error <message>".
std::string outcome(PathExtension& extension, const std::string& command, std::string_view body) {
    // A fresh shell per call, with only the identifier set.
    test::ShellStandIn shell;
    shell.context_.config.identifier = "ru.orvane.larkspan";
    std::optional<Answer> answer;
    shell::Invocation call;
    call.command = command;
    call.body = boost::json::parse(body);
    call.page_url = boost::urls::parse_absolute_uri("kavra://localhost/index.html").value();
    call.window_label = "main";
    call.webview_label = "main";
    call.respond = bridge::Responder([&](Answer a) { answer = std::move(a); });
    // The four outcomes get distinct texts, so an unknown command, a silent command, a failure and
    // a success never compare equal.
    if (!extension.invoke(shell, call)) return "not found";
    if (!answer) return "no answer";
    if (answer->kind == Answer::Kind::failure) {
        // Failure data is a JSON string and is decoded to its plain message.
        return fmt::format("error {}",
                           std::string_view(boost::json::parse(answer->data).as_string()));
    }
    return fmt::format("ok {}", answer->data);
}

struct Case {
    const char* command;
    const char* body;
    const char* expected;
};

class PathCommands : public testing::Test {
  protected:
    // The second callback supplies the working directory that resolve starts from.
    PathExtension extension_{test_directories, [] { return Result<std::string>("/srv/work"); }};

    void check(const std::vector<Case>& cases) {
        for (const auto& [command, body, expected] : cases) {
            SCOPED_TRACE(fmt::format("{} {}", command, body));
            EXPECT_EQ(outcome(extension_, command, body), expected);
        }
    }
};

TEST_F(PathCommands, AnswerThePathFunctions) {
    // Worked cases: ext is cut only when given, and a trailing slash is ignored. dirname of a bare
    // name is ".", and extname takes only the last dot, with a leading dot not counting. normalize
    // keeps a trailing slash and turns "" into ".". join drops empty parts before normalizing.
    // resolve starts at /srv/work, stops at the root and restarts at an absolute part.
    check({
        {"basename", R"({"path":"/a/b/report.txt"})", R"(ok "report.txt")"},
        {"basename", R"({"path":"/a/b/report.txt","ext":".txt"})", R"(ok "report")"},
        {"basename", R"({"path":"/a/b/report.txt","ext":null})", R"(ok "report.txt")"},
        {"basename", R"({"path":"/a/b/"})", R"(ok "b")"},
        {"dirname", R"({"path":"/a/b/c"})", R"(ok "/a/b")"},
        {"dirname", R"({"path":"c"})", R"(ok ".")"},
        {"extname", R"({"path":"a.tar.gz"})", R"(ok ".gz")"},
        {"extname", R"({"path":".profile"})", R"(ok "")"},
        {"is_absolute", R"({"path":"/x"})", "ok true"},
        {"is_absolute", R"({"path":"x/y"})", "ok false"},
        {"normalize", R"({"path":"/a//b/./c/../d/"})", R"(ok "/a/b/d/")"},
        {"normalize", R"({"path":""})", R"(ok ".")"},
        {"join", R"({"paths":["a","","b/../c"]})", R"(ok "a/c")"},
        {"join", R"({"paths":[]})", R"(ok ".")"},
        {"resolve", R"({"paths":["x","../y"]})", R"(ok "/srv/work/y")"},
        {"resolve", R"({"paths":["../../.."]})", R"(ok "/")"},
        {"resolve", R"({"paths":["x","/etc","z"]})", R"(ok "/etc/z")"},
        {"resolve", R"({"paths":[]})", R"(ok "/srv/work")"},
    });
}

TEST_F(PathCommands, ResolveDirectoryNamesADirectoryByNameOrNumber) {
    // The path is joined onto the directory and normalized, so "../../etc" from /home/ada gives
    // /etc. Runtime, by name or as 22, has no directory and fails. Resource passes its lookup
    // failure through.
    check({
        {"resolve_directory", R"({"directory":"Home"})", R"(ok "/home/ada")"},
        {"resolve_directory", R"({"directory":"Home","path":"notes/a.txt"})",
         R"(ok "/home/ada/notes/a.txt")"},
        {"resolve_directory", R"({"directory":"Home","path":null})", R"(ok "/home/ada")"},
        {"resolve_directory", R"({"directory":"Home","path":"../../etc"})", R"(ok "/etc")"},
        // Home is the 21st directory, AppData the 14th.
        {"resolve_directory", R"({"directory":21})", R"(ok "/home/ada")"},
        {"resolve_directory", R"({"directory":14,"path":"db"})",
         R"(ok "/home/ada/.local/share/ru.orvane.larkspan/db")"},
        {"resolve_directory", R"({"directory":"Runtime"})",
         "error the Runtime directory is not available on this system"},
        {"resolve_directory", R"({"directory":22})",
         "error the Runtime directory is not available on this system"},
        {"resolve_directory", R"({"directory":"Resource"})",
         "error cannot find the executable's directory"},
    });
}

TEST_F(PathCommands, RefuseBadArgumentsWithTheBridgeErrors) {
    // Wrapped in fmt::runtime because the template is held in a pointer, which fmt cannot check at
    // compile time. Each refused value fills {}, so 0 gives "integer `0`".
    constexpr const char* unknown_directory =
        "error invalid args `directory` for command `resolve_directory`: invalid value: {}, "
        "expected a base directory name such as \"Home\" or \"AppData\", or its number from 1 "
        "to 23";
    const std::string unknown_name =
        fmt::format(fmt::runtime(unknown_directory), "string \"home\"");
    const std::string zero = fmt::format(fmt::runtime(unknown_directory), "integer `0`");
    const std::string past_end = fmt::format(fmt::runtime(unknown_directory), "integer `24`");
    const std::string negative = fmt::format(fmt::runtime(unknown_directory), "integer `-1`");
    const std::string huge =
        fmt::format(fmt::runtime(unknown_directory), "integer `18446744073709551615`");
    const std::string variable = fmt::format(fmt::runtime(unknown_directory), "string \"$HOME\"");
    // Names are case sensitive ("home") and get no variable expansion ("$HOME"). Numbers outside
    // 1..23, including -1 and the largest 64-bit value, are echoed in the error. 21.0 is refused
    // even though it is integral. An array body and the misspelt key "path" both count as missing
    // keys.
    check({
        {"basename", "{}",
         "error invalid args `path` for command `basename`: command basename missing required "
         "key path"},
        {"basename", R"({"path":7})",
         "error invalid args `path` for command `basename`: invalid type: integer `7`, expected "
         "a string"},
        {"basename", R"({"path":"a","ext":[]})",
         "error invalid args `ext` for command `basename`: invalid type: sequence, expected a "
         "string"},
        {"dirname", R"({"path":null})",
         "error invalid args `path` for command `dirname`: invalid type: null, expected a "
         "string"},
        {"is_absolute", "[1,2]",
         "error invalid args `path` for command `is_absolute`: command is_absolute missing "
         "required key path"},
        {"join", R"({"paths":"a/b"})",
         "error invalid args `paths` for command `join`: invalid type: string \"a/b\", expected "
         "a sequence"},
        {"join", R"({"paths":["a",1]})",
         "error invalid args `paths` for command `join`: invalid type: integer `1`, expected "
         "path string"},
        {"resolve", R"({"path":["a"]})",
         "error invalid args `paths` for command `resolve`: command resolve missing required "
         "key paths"},
        {"resolve_directory", "{}",
         "error invalid args `directory` for command `resolve_directory`: command "
         "resolve_directory missing required key directory"},
        {"resolve_directory", R"({"directory":"home"})", unknown_name.c_str()},
        {"resolve_directory", R"({"directory":"$HOME"})", variable.c_str()},
        {"resolve_directory", R"({"directory":0})", zero.c_str()},
        {"resolve_directory", R"({"directory":24})", past_end.c_str()},
        {"resolve_directory", R"({"directory":-1})", negative.c_str()},
        {"resolve_directory", R"({"directory":18446744073709551615})", huge.c_str()},
        {"resolve_directory", R"({"directory":21.0})",
         "error invalid args `directory` for command `resolve_directory`: invalid type: floating "
         "point `21.0`, expected a base directory name or number"},
        {"resolve_directory", R"({"directory":{"name":"Home"}})",
         "error invalid args `directory` for command `resolve_directory`: invalid type: map, "
         "expected a base directory name or number"},
        {"resolve_directory", R"({"directory":"Home","path":5})",
         "error invalid args `path` for command `resolve_directory`: invalid type: integer `5`, "
         "expected a string"},
    });
}

TEST(PathCommandsWorkingDirectory, ResolveReportsAWorkingDirectoryThatCannotBeRead) {
    // The working-directory callback fails here.
    PathExtension extension(test_directories,
                            [] { return Result<std::string>(fail("cannot read it")); });
    // resolve reports the callback's message, while normalize never consults the working directory
    // and still succeeds.
    EXPECT_EQ(outcome(extension, "resolve", R"({"paths":["a"]})"), "error cannot read it");
    EXPECT_EQ(outcome(extension, "normalize", R"({"path":"a"})"), R"(ok "a")");
}

TEST(PathCommandsList, ListsTheEightCommandsAndKeepsThePageScript) {
    // A default-constructed extension lists its commands alphabetically and carries a page script
    // that mentions delimiter.
    PathExtension extension;
    EXPECT_EQ(extension.commands().names(),
              (std::vector<std::string_view>{"basename", "dirname", "extname", "is_absolute",
                                             "join", "normalize", "resolve", "resolve_directory"}));
    ASSERT_TRUE(extension.page_script().has_value());
    EXPECT_NE(extension.page_script()->find("delimiter"), std::string::npos);
}

}  // namespace
}  // namespace larkspan::extensions
