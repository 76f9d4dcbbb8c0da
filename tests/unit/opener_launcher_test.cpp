/*
 * Tests the launch path and its helpers. quote_command_line renders argv as double-quoted words
 * with escapes. wait_status_text and os_error_text format raw wait statuses and errno values.
 * program_for maps an optional program name to an optional program. The OpenerProcess fixture
 * writes scripts into the programs_ directory, one that exits with 3 and one that kills itself
 * with SIGKILL, plus a file without execute permission. launch is then called in two ways: with no
 * program, where it is expected to start a detached desktop launcher, or with a named program,
 * which is run and waited for and whose failure reports the quoted command line and wait status.
 */
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <unistd.h>

#include "opener/command_line.hpp"
#include "opener/launcher.hpp"
#include "opener_stand_in.hpp"
#include "platform/os_error.hpp"

namespace larkspan::opener {
namespace {

namespace fs = std::filesystem;
using testing_support::hostile_words;

TEST(OpenerCommandLine, QuotesEveryWordAndEscapesQuotesBackslashesAndControls) {
    struct Case {
        std::vector<std::string> argv;
        std::string quoted;
    };
    const Case cases[] = {
        {{"xdg-open", "https://example.com"}, R"("xdg-open" "https://example.com")"},
        {{"/usr/bin/open", "https://x", "-a", "Safari"},
         R"("/usr/bin/open" "https://x" "-a" "Safari")"},
        {{"a b", "say \"hi\"", "C:\\dir"}, R"("a b" "say \"hi\"" "C:\\dir")"},
        {{"l1\nl2\tx\ry"}, R"("l1\nl2\tx\ry")"},
        {{std::string("nul\0end", 7)}, R"("nul\0end")"},
        {{"esc\x1b[0m", "del\x7f"}, R"("esc\u{1b}[0m" "del\u{7f}")"},
        {{"c1\xc2\x85", "caf\xc3\xa9 \xe2\x9c\x93"}, "\"c1\\u{85}\" \"caf\xc3\xa9 \xe2\x9c\x93\""},
        {{"bad\xff\xfe"}, R"("bad\xFF\xFE")"},
        {{"$(id) `id` ;|&<>*'"}, R"("$(id) `id` ;|&<>*'")"},
        {{""}, R"("")"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.quoted);
        EXPECT_EQ(quote_command_line(c.argv), c.quoted);
    }
}

TEST(OpenerCommandLine, StatusAndSystemErrorTexts) {
    // The raw status is printed as is. 256 is exit code 1 held in the high byte, and 9 is death by
    // signal 9.
    EXPECT_EQ(wait_status_text(256), "ExitStatus(unix_wait_status(256))");
    EXPECT_EQ(wait_status_text(9), "ExitStatus(unix_wait_status(9))");
    EXPECT_EQ(platform::os_error_text(2), "No such file or directory (os error 2)");
    EXPECT_EQ(platform::os_error_text(13), "Permission denied (os error 13)");
    // No name and "inAppBrowser" both give no program; any other name is passed through unchanged.
    EXPECT_EQ(program_for(std::nullopt), std::nullopt);
    EXPECT_EQ(program_for("inAppBrowser"), std::nullopt);
    EXPECT_EQ(program_for("firefox"), "firefox");
}

class OpenerProcess : public testing::Test {
  protected:
    void SetUp() override {
        // fail3 exits with 3, killed dies from SIGKILL, and not-executable has a shebang but lacks
        // the execute bit.
        programs_.write_script("fail3", "exit 3\n");
        programs_.write_script("killed", "kill -9 $$\n");
        std::ofstream(dir_ + "/not-executable") << "#!/bin/sh\n";
    }

    testing_support::StandInPrograms programs_;
    // Bound to programs_.dir(). This is valid because programs_ is declared first and so is
    // constructed first.
    const std::string& dir_ = programs_.dir();
    std::shared_ptr<platform::DesktopServices> desktop_ = platform::make_desktop_services();
};

// Every word from hostile_words must reach the launcher as its one argument, unchanged. Of the
// five recorded lines, the first two must be equal, and the first must differ from this process's
// session id from getsid(0). The last three must each be /dev/null.
TEST_F(OpenerProcess, DetachedLauncherGetsTheTargetAloneInItsOwnSessionOnNullStreams) {
    for (const auto& target : hostile_words()) {
        SCOPED_TRACE(target);
        auto launched = launch(*desktop_, target, std::nullopt);
        ASSERT_TRUE(launched.has_value()) << launched.error().message;
        EXPECT_EQ(programs_.take_args(), std::vector<std::string>{target});
        auto started = programs_.take_file("proc");
        ASSERT_TRUE(started.has_value());
        const auto lines = testing_support::StandInPrograms::split(*started, '\n');
        ASSERT_EQ(lines.size(), 5u);
        EXPECT_EQ(lines[0], lines[1]) << "the launcher leads a session of its own";
        EXPECT_NE(lines[0], std::to_string(getsid(0)));
        EXPECT_EQ(lines[2], "/dev/null");
        EXPECT_EQ(lines[3], "/dev/null");
        EXPECT_EQ(lines[4], "/dev/null");
    }
    EXPECT_FALSE(fs::exists("/tmp/opener-pwned"));
}

TEST_F(OpenerProcess, ProgramGetsTheTargetAsItsOnlyArgumentAndIsWaitedFor) {
    // The space inside the target must not split it, so the program still receives a single
    // argument.
    auto launched = launch(*desktop_, "https://example.com/ x", "record");
    ASSERT_TRUE(launched.has_value()) << launched.error().message;
    // Waited for: the record is there as soon as launch returns.
    ASSERT_TRUE(fs::exists(dir_ + "/args"));
    EXPECT_EQ(programs_.take_args(), std::vector<std::string>{"https://example.com/ x"});
}

TEST_F(OpenerProcess, UnsuccessfulProgramFailsWithQuotedCommandLineAndWaitStatus) {
    struct Case {
        std::string program;
        std::string target;
        std::string error;
    };
    // Worked statuses: exit 3 gives 3 << 8 = 768, and SIGKILL gives 9. The command line shows the
    // program as it was given, so the full-path case quotes dir_ and writes the newline in the
    // target as \n. A program that cannot be started reports only the errno text, with no command
    // line: ENOENT for an unknown name or a missing path, and EACCES for the file without the
    // execute bit.
    const Case cases[] = {
        {"fail3", "x \"y\"",
         R"(Launcher "fail3" "x \"y\"" failed with ExitStatus(unix_wait_status(768)))"},
        {dir_ + "/fail3", "a\nb",
         "Launcher \"" + dir_ + R"(/fail3" "a\nb" failed with ExitStatus(unix_wait_status(768)))"},
        {"killed", "t", R"(Launcher "killed" "t" failed with ExitStatus(unix_wait_status(9)))"},
        {"no-such-program-4711", "t", "No such file or directory (os error 2)"},
        {dir_ + "/not-executable", "t", "Permission denied (os error 13)"},
        {dir_ + "/missing", "t", "No such file or directory (os error 2)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.program);
        auto launched = launch(*desktop_, c.target, c.program);
        ASSERT_FALSE(launched.has_value());
        EXPECT_EQ(launched.error().message, c.error);
    }
}

TEST_F(OpenerProcess, MissingDesktopLauncherIsReported) {
    // With xdg-open removed and PATH holding only this directory, launching with no program must
    // fail with ENOENT. That shows xdg-open is the program started in that case.
    programs_.remove("xdg-open");
    setenv("PATH", dir_.c_str(), 1);  // restored by the stand-in folder
    auto launched = launch(*desktop_, "https://example.com", std::nullopt);
    ASSERT_FALSE(launched.has_value());
    EXPECT_EQ(launched.error().message, "No such file or directory (os error 2)");
}

}  // namespace
}  // namespace larkspan::opener
