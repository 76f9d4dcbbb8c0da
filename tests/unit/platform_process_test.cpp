#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "opener_stand_in.hpp"
#include "platform/linux/file_manager.hpp"
#include "platform/linux/process.hpp"

namespace larkspan::platform::linux_desktop {
namespace {

namespace fs = std::filesystem;
using opener::testing_support::hostile_words;

class PlatformProcess : public testing::Test {
  protected:
    // `std::ofstream` creates the file without an execute bit, so `find_program` has to reject it
    // even though it sits in a searched directory.
    void SetUp() override { std::ofstream(dir_ + "/not-executable") << "#!/bin/sh\n"; }

    opener::testing_support::StandInPrograms programs_;
    // `dir_` is a reference into `programs_`, so it must stay declared after it; members are built
    // in declaration order.
    const std::string& dir_ = programs_.dir();
};

TEST_F(PlatformProcess, FindsProgramsOnPathOnly) {
    EXPECT_EQ(find_program("record"), dir_ + "/record");
    EXPECT_EQ(find_program("sh").value_or(""), "/usr/bin/sh");
    // A name containing a slash comes back exactly as given, with no PATH search.
    EXPECT_EQ(find_program("./rel/tool"), "./rel/tool");
    for (const char* missing : {"not-executable", "no-such-program-4711", ""}) {
        SCOPED_TRACE(missing);
        auto found = find_program(missing);
        ASSERT_FALSE(found.has_value());
        // Every miss gives the same errno-2 text, including the empty name and the file that
        // exists but is not executable.
        EXPECT_EQ(found.error().message, "No such file or directory (os error 2)");
    }
}

TEST_F(PlatformProcess, WaitedProgramGetsEveryWordAsOneLiteralArgument) {
    std::vector<std::string> argv{"record"};
    argv.insert(argv.end(), hostile_words().begin(), hostile_words().end());
    auto status = run_to_exit(argv);
    ASSERT_TRUE(status.has_value()) << status.error().message;
    EXPECT_EQ(*status, 0);
    EXPECT_EQ(programs_.take_args(), hostile_words());
    // The file could only appear if a word had been run as a shell command; its absence shows the
    // words arrived as plain data.
    EXPECT_FALSE(fs::exists("/tmp/opener-pwned"));
}

TEST(PlatformFileUris, EncodeBytesThatAreNotPlainPathCharacters) {
    // A space, the UTF-8 bytes C3 A9, '#', '?', '%' and the lone byte FF are each written as
    // uppercase %XX, while '/' stays literal.
    auto uris = file_uris({"/tmp/a b/\xc3\xa9", "/x/#?%", "/raw/\xff"});
    ASSERT_TRUE(uris.has_value());
    EXPECT_EQ(*uris, (std::vector<std::string>{"file:///tmp/a%20b/%C3%A9", "file:///x/%23%3F%25",
                                               "file:///raw/%FF"}));
}

}  // namespace
}  // namespace larkspan::platform::linux_desktop
