/*
 * Tests how path scopes decide which files may be opened. scope_pattern_texts expands a written
 * pattern into its written and canonical forms, and comparable_path gives the form a requested
 * path is compared in. PathScope::build compiles a CallScope's allow and deny lists, and allows
 * answers for each path, with deny winning. The fixture builds a temp tree holding a directory
 * symlink, a relative symlink that leads out of real, and a dangling link. Its scope helper turns
 * patterns relative to root_ into a CallScope through read_call_scope with no_directories.
 * program_allowed is checked against the app rules of path entries.
 */
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>
#include <boost/json/value.hpp>

#include "opener/call_scope.hpp"
#include "opener/path_scope.hpp"

namespace larkspan::opener {
namespace {

namespace fs = std::filesystem;

// Answers every base directory with an empty optional, so any path starting with a variable cannot
// be resolved.
Result<std::optional<std::string>> no_directories(BaseDirectory) {
    return std::optional<std::string>();
}

// <root>/real/{a.txt,.hidden,secret.txt,escape -> ../outside/x}
// <root>/link -> real, <root>/outside/x, <root>/dangling -> <root>/gone/file
class OpenerPathScope : public testing::Test {
  protected:
    void SetUp() override {
        // mkdtemp replaces the X's in place, so the buffer must be writable. canonical then
        // resolves links in the temp path, so expected strings built from root_ match.
        std::string templ = (fs::temp_directory_path() / "opener-scope-XXXXXX").string();
        ASSERT_NE(mkdtemp(templ.data()), nullptr);
        root_ = fs::canonical(templ).string();
        fs::create_directories(root_ + "/real");
        fs::create_directories(root_ + "/outside");
        for (const char* file :
             {"/real/a.txt", "/real/.hidden", "/real/secret.txt", "/outside/x"}) {
            std::ofstream(root_ + file) << "x";
        }
        fs::create_directory_symlink(root_ + "/real", root_ + "/link");
        fs::create_symlink("../outside/x", root_ + "/real/escape");
        fs::create_symlink(root_ + "/gone/file", root_ + "/dangling");
    }
    void TearDown() override { fs::remove_all(root_); }

    // root_ is put in front of each pattern. If reading fails, EXPECT records it and an empty
    // CallScope is returned, so the test can go on.
    CallScope scope(std::initializer_list<const char*> allow,
                    std::initializer_list<const char*> deny = {}) const {
        bridge::ScopeLists lists;
        for (const char* path : allow) lists.allow.push_back({{"path", root_ + path}});
        for (const char* path : deny) lists.deny.push_back({{"path", root_ + path}});
        auto read = read_call_scope(lists, no_directories);
        EXPECT_TRUE(read.has_value());
        return read ? *read : CallScope{};
    }

    std::string root_;
};

TEST_F(OpenerPathScope, PatternsCoverWrittenAndCanonicalForms) {
    // A pattern through the existing link gives both the written form and the canonical one. An
    // existing file collapses to a single form with no "./", "//" or trailing '/'. A missing tail
    // is kept below the canonical prefix, and a pattern whose root does not exist comes back
    // unchanged.
    EXPECT_EQ(scope_pattern_texts(root_ + "/link/**"),
              (std::vector<std::string>{root_ + "/link/**", root_ + "/real/**"}));
    EXPECT_EQ(scope_pattern_texts(root_ + "//real/./a.txt/"),
              (std::vector<std::string>{root_ + "/real/a.txt"}));
    EXPECT_EQ(
        scope_pattern_texts(root_ + "/link/missing/*.txt"),
        (std::vector<std::string>{root_ + "/link/missing/*.txt", root_ + "/real/missing/*.txt"}));
    EXPECT_EQ(scope_pattern_texts("/no-such-root-dir/a/*"),
              (std::vector<std::string>{"/no-such-root-dir/a/*"}));
}

TEST_F(OpenerPathScope, RequestedPathIsComparedInCanonicalFormWhenItExists) {
    struct Case {
        std::string requested;
        std::optional<std::string> compared;
    };
    // Existing paths are canonicalised fully, while a missing tail is normalised by text below the
    // existing canonical prefix. A ".." that follows a missing component, or follows a file, gives
    // nullopt.
    const Case cases[] = {
        {root_ + "/link/a.txt", root_ + "/real/a.txt"},
        {root_ + "/real/../real/./a.txt", root_ + "/real/a.txt"},
        {root_ + "/real/escape", root_ + "/outside/x"},  // relative target, from the link's folder
        {root_ + "/dangling", root_ + "/gone/file"},     // link read once, target kept
        {root_ + "/real//new/./file", root_ + "/real/new/file"},
        {root_ + "/real/new/../../outside/x", std::nullopt},
        {root_ + "/real/a.txt/../../outside/x", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.requested);
        EXPECT_EQ(comparable_path(c.requested), c.compared);
    }
}

TEST_F(OpenerPathScope, AllowsByPatternDeniesFirstAndGuardsLeadingDots) {
    auto built = PathScope::build(scope({"/link/**"}, {"/real/secret*"}), no_directories);
    ASSERT_TRUE(built.has_value()) << built.error().message;
    struct Case {
        std::string requested;
        bool literal_dot;
        bool allowed;
    };
    const Case cases[] = {
        {root_ + "/link/a.txt", true, true},
        {root_ + "/real/a.txt", true, true},
        {root_ + "/REAL/A.TXT", true, true},  // case-insensitive; compared as written
        {root_ + "/real/.hidden", true, false},
        {root_ + "/real/.hidden", false, true},
        {root_ + "/real/secret.txt", true, false},
        {root_ + "/link/secret.txt", true, false},
        {root_ + "/outside/x", true, false},
        {root_ + "/real/../outside/x", true, false},
        {root_ + "/real/escape", true, false},
        {root_ + "/real/missing/../../outside/x", true, false},
        {root_ + "/real", true, false},  // "dir/**" covers what is inside, not dir
        {"real/a.txt", true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.requested << " literal dot " << c.literal_dot);
        EXPECT_EQ(built->allows(c.requested, c.literal_dot), c.allowed);
    }
}

TEST_F(OpenerPathScope, SkipsUrlEntriesAndPathsWithoutDirectory) {
    // The path scope ignores the url entry. The $APPDATA entry, which no_directories cannot
    // resolve, is dropped instead of failing the build, so allowed() is empty and nothing is
    // allowed.
    bridge::ScopeLists lists;
    lists.allow.push_back({{"url", "https://*"}});
    lists.allow.push_back({{"path", "$APPDATA/**"}});
    auto read = read_call_scope(lists, no_directories);
    ASSERT_TRUE(read.has_value());
    auto built = PathScope::build(*read, no_directories);
    ASSERT_TRUE(built.has_value());
    EXPECT_TRUE(built->allowed().empty());
    EXPECT_FALSE(built->allows(root_ + "/real/a.txt", true));
}

TEST_F(OpenerPathScope, PatternThatDoesNotCompileFailsTheBuild) {
    // The position counts from the start of the full pattern. root_ plus "/real/" is root_.size()
    // + 6 characters, which lands on the unclosed '['.
    auto built = PathScope::build(scope({"/real/[x"}), no_directories);
    ASSERT_FALSE(built.has_value());
    EXPECT_EQ(built.error().message, "Pattern syntax error near position " +
                                         std::to_string(root_.size() + 6) +
                                         ": invalid range pattern");
}

TEST(OpenerProgramCheck, SomeAllowedPathEntryMustAcceptWith) {
    bridge::ScopeLists lists;
    lists.allow.push_back({{"url", "https://*"}, {"app", true}});
    lists.allow.push_back({{"path", "/a/*"}});
    lists.allow.push_back({{"path", "/b/*"}, {"app", "gimp"}});
    lists.deny.push_back({{"path", "/c/*"}, {"app", true}});
    auto read = read_call_scope(lists, no_directories);
    ASSERT_TRUE(read.has_value());
    EXPECT_TRUE(program_allowed(*read, std::nullopt));
    EXPECT_TRUE(program_allowed(*read, "gimp"));
    EXPECT_FALSE(program_allowed(*read, "firefox"));  // the URL entry's rule does not count
    EXPECT_FALSE(program_allowed(CallScope{}, std::nullopt));
}

}  // namespace
}  // namespace larkspan::opener
