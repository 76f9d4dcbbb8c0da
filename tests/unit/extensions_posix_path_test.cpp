/*
 * Checks the POSIX-style path helpers behind the path extension directly, without the command
 * layer. basename, dirname and extname are compared together over one table of paths. normalize,
 * join and resolve are each run over pairs of input and expected output, with resolve given a
 * fixed working directory.
 */
#include "extensions/posix_path.hpp"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace larkspan::extensions::posix_path {
namespace {

struct NameCase {
    std::string path;
    std::string basename;
    std::string dirname;
    std::string extname;
};

TEST(PosixPathNames, SplitsLikePosixTools) {
    // All three functions ignore trailing slashes. "/" has an empty basename and "" has dirname
    // ".". A leading dot belongs to the name, while a trailing dot is the extension ".". ".." has
    // no extension. dirname does not collapse "a/..".
    const NameCase cases[] = {
        {"/home/user/file.txt", "file.txt", "/home/user", ".txt"},
        {"/home/user/dir/", "dir", "/home/user", ""},
        {"dir//file.tar.gz", "file.tar.gz", "dir", ".gz"},
        {"file", "file", ".", ""},
        {"/file", "file", "/", ""},
        {"/", "", "/", ""},
        {"", "", ".", ""},
        {".profile", ".profile", ".", ""},
        {"a/.profile.bak", ".profile.bak", "a", ".bak"},
        {"name.", "name.", ".", "."},
        {"..", "..", ".", ""},
        {"a/../b.c", "b.c", "a/..", ".c"},
        {"///x///", "x", "/", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(basename(c.path), c.basename);
        EXPECT_EQ(dirname(c.path), c.dirname);
        EXPECT_EQ(extname(c.path), c.extname);
    }
}

TEST(PosixPathNames, BasenameCutsTheGivenExtensionOnlyFromALongerName) {
    // The suffix is cut only when the name ends with it and is longer. ".html" stays whole, "html"
    // leaves the dot behind, and a trailing slash is dropped before the cut.
    EXPECT_EQ(basename("/a/report.html", ".html"), "report");
    EXPECT_EQ(basename("/a/report.html", "html"), "report.");
    EXPECT_EQ(basename("/a/.html", ".html"), ".html");
    EXPECT_EQ(basename("/a/report.html", ".txt"), "report.html");
    EXPECT_EQ(basename("/a/report.html/", ".html"), "report");
}

TEST(PosixPath, IsAbsoluteOnlyWithALeadingSeparator) {
    // Only a leading slash makes a path absolute; "~" is not expanded.
    EXPECT_TRUE(is_absolute("/"));
    EXPECT_TRUE(is_absolute("/a/../b"));
    EXPECT_FALSE(is_absolute(""));
    EXPECT_FALSE(is_absolute("a/b"));
    EXPECT_FALSE(is_absolute("./a"));
    EXPECT_FALSE(is_absolute("~/a"));
}

TEST(PosixPath, NormalizeFoldsDotsAndSeparators) {
    // A trailing slash survives, even on "./". ".." above the root is absorbed, while leading ".."
    // of a relative path is kept. A fully cancelled path becomes ".", and "//" becomes "/".
    const std::pair<std::string, std::string> cases[] = {
        {"", "."},
        {".", "."},
        {"./", "./"},
        {"/a//b/./c/..", "/a/b"},
        {"/a/b/c/../", "/a/b/"},
        {"/../../a", "/a"},
        {"../../a/../b", "../../b"},
        {"a/..", "."},
        {"a/../..", ".."},
        {"a/b/../../..//c/", "../c/"},
        {"//", "/"},
    };
    for (const auto& [path, normalized] : cases) {
        SCOPED_TRACE(path);
        EXPECT_EQ(normalize(path), normalized);
    }
}

TEST(PosixPath, JoinSkipsEmptyPartsAndNormalizes) {
    // Unlike resolve, a later absolute part does not restart the path: {"a", "", "/b/"} gives
    // "a/b/".
    const std::pair<std::vector<std::string>, std::string> cases[] = {
        {{}, "."},
        {{"", ""}, "."},
        {{"/a", "b", "../c"}, "/a/c"},
        {{"a", "", "/b/"}, "a/b/"},
        {{"a", ".."}, "."},
        {{"..", "x", "../.."}, "../.."},
    };
    for (const auto& [parts, joined] : cases) {
        EXPECT_EQ(join(parts), joined);
    }
}

TEST(PosixPath, ResolveStopsAtTheLastAbsolutePart) {
    // The result never ends in a slash and never climbs above "/"; empty and "." parts add
    // nothing.
    const std::pair<std::vector<std::string>, std::string> cases[] = {
        {{}, "/home/u/work"},
        {{"a", "b"}, "/home/u/work/a/b"},
        {{"/etc", "x", "/srv/", "y/"}, "/srv/y"},
        {{"../../../../.."}, "/"},
        {{"/a/b", "./c", "", "../d"}, "/a/b/d"},
    };
    for (const auto& [parts, resolved] : cases) {
        EXPECT_EQ(resolve(parts, "/home/u/work"), resolved);
    }
}

}  // namespace
}  // namespace larkspan::extensions::posix_path
