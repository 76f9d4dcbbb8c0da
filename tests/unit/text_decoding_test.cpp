/*
 * Checks three text helpers against tables of inputs: percent_decode, to_valid_utf8, and
 * brotli_decompress, which must read one whole stream and nothing after it.
 */
#include <gtest/gtest.h>

#include "assets/brotli_decompress.hpp"
#include "base/text.hpp"
#include "tests/unit/assets_test_support.hpp"

namespace larkspan::assets {
namespace {

struct Case {
    std::string_view input;
    std::string_view expected;
};

TEST(AssetsPercentDecode, DecodesEscapesAndKeepsMalformedOnes) {
    // Hex digits match in either case, and a % not followed by two hex digits stays as it is, so
    // in "%%41" the first % is kept and %41 becomes A; the %00 row needs an explicit length
    // because a bare "\0" literal would read as empty.
    const Case cases[] = {
        {"", ""},
        {"/plain/path.html", "/plain/path.html"},
        {"/a%20b", "/a b"},
        {"%2Fx%2f", "/x/"},
        {"%D0%BF%d0%b8", "\xD0\xBF\xD0\xB8"},
        {"%00", std::string_view("\0", 1)},
        {"100%", "100%"},
        {"%4", "%4"},
        {"%zz%4g", "%zz%4g"},
        {"%%41", "%A"},
        {"%2541", "%41"},  // decoded once only
    };
    for (const auto& [input, expected] : cases) {
        EXPECT_EQ(percent_decode(input), expected) << input;
    }
}

TEST(AssetsRepairUtf8, ReplacesEachMaximalInvalidSubsequenceOnce) {
    // Each maximal invalid subsequence becomes one U+FFFD: a truncated E2 82 gives one, while C0,
    // which can start no valid sequence, and each byte that cannot continue the bytes before it
    // give one each.
    const Case cases[] = {
        {"", ""},
        {"ascii", "ascii"},
        {"Загрузка…", "Загрузка…"},
        {"\xF0\x9F\x8C\xB8", "\xF0\x9F\x8C\xB8"},
        {"a\xFF"
         "b",
         "a\uFFFD"
         "b"},
        {"\xC0\xAF", "\uFFFD\uFFFD"},  // overlong lead bytes
        {"\xE2\x82", "\uFFFD"},        // truncated at the end
        {"\xE2\x82"
         "x",
         "\uFFFD"
         "x"},                                             // truncated in the middle
        {"\xED\xA0\x80", "\uFFFD\uFFFD\uFFFD"},            // surrogate
        {"\xF4\x90\x80\x80", "\uFFFD\uFFFD\uFFFD\uFFFD"},  // past U+10FFFF
        {"\x80\xBF", "\uFFFD\uFFFD"},                      // lone continuations
        {std::string_view("a\0b", 3), std::string_view("a\0b", 3)},
    };
    for (const auto& [input, expected] : cases) {
        // PrintToString shows the input with its bytes escaped, so a failure stays readable.
        EXPECT_EQ(to_valid_utf8(input), expected) << ::testing::PrintToString(input);
    }
}

TEST(AssetsBrotli, DecompressesWholeStreams) {
    EXPECT_EQ(brotli_decompress(testing::brotli_stored("hello")).value(), "hello");
    EXPECT_EQ(brotli_decompress(testing::brotli_stored("")).value(), "");
    const std::string large(60000, 'x');  // several output chunks
    EXPECT_EQ(brotli_decompress(testing::brotli_stored(large)).value(), large);
}

TEST(AssetsBrotli, RejectsCorruptTruncatedAndTrailingInput) {
    const std::string good = testing::brotli_stored("hello world");
    EXPECT_FALSE(brotli_decompress(""));
    EXPECT_FALSE(brotli_decompress("not brotli at all"));
    // Cutting three bytes off a good stream and appending bytes after its end must both fail.
    EXPECT_FALSE(brotli_decompress(good.substr(0, good.size() - 3)));
    EXPECT_FALSE(brotli_decompress(good + "junk"));
}

}  // namespace
}  // namespace larkspan::assets
