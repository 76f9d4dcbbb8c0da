#include <algorithm>
#include <array>
#include <string>

#include <gtest/gtest.h>

#include "bridge/invoke_key.hpp"
#include "bridge/z85.hpp"

namespace larkspan::bridge {
namespace {

constexpr std::string_view z85_alphabet =
    "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ.-:+=^!/*?&<>()[]{}@%$#";

TEST(BridgeZ85, EncodesTheReferenceVectorAndEdges) {
    const std::array<std::uint8_t, 8> hello = {0x86, 0x4F, 0xD2, 0x6F, 0xB5, 0x59, 0xF7, 0x5B};
    EXPECT_EQ(z85_encode(hello).value(), "HelloWorld");
    EXPECT_EQ(z85_encode(std::array<std::uint8_t, 4>{0, 0, 0, 0}).value(), "00000");
    EXPECT_EQ(z85_encode(std::array<std::uint8_t, 4>{0xFF, 0xFF, 0xFF, 0xFF}).value(), "%nSc0");
    EXPECT_EQ(z85_encode(std::span<const std::uint8_t>{}).value(), "");
}

TEST(BridgeZ85, RejectsLengthsThatAreNotMultiplesOfFour) {
    const std::array<std::uint8_t, 5> five{};
    EXPECT_FALSE(z85_encode(five).has_value());
    EXPECT_FALSE(z85_encode(std::span(five).first(3)).has_value());
}

bool is_well_formed_key(const std::string& key) {
    return key.size() == 20 && std::ranges::all_of(key, [](char c) {
               return z85_alphabet.find(c) != std::string_view::npos && c != '\'' && c != '"' &&
                      c != '\\';
           });
}

TEST(BridgeInvokeKey, IsTwentyZ85CharactersAndFreshPerCall) {
    const auto first = make_invoke_key();
    const auto second = make_invoke_key();
    ASSERT_TRUE(first.has_value());
    ASSERT_TRUE(second.has_value());
    // Compared without printing: the keys never reach test output.
    EXPECT_TRUE(is_well_formed_key(*first));
    EXPECT_TRUE(is_well_formed_key(*second));
    EXPECT_TRUE(*first != *second);
}

TEST(BridgeInvokeKey, EncodesTheRandomBytes) {
    const auto fill = [](std::span<std::uint8_t> buffer) -> Result<void> {
        const std::array<std::uint8_t, 4> hello = {0x86, 0x4F, 0xD2, 0x6F};
        for (std::size_t i = 0; i < buffer.size(); ++i) buffer[i] = hello[i % 4];
        return {};
    };
    EXPECT_EQ(make_invoke_key(fill).value(), "HelloHelloHelloHello");
}

TEST(BridgeInvokeKey, FailsWhenTheRandomSourceFails) {
    const auto broken = [](std::span<std::uint8_t>) -> Result<void> { return fail("no entropy"); };
    const auto key = make_invoke_key(broken);
    ASSERT_FALSE(key.has_value());
    EXPECT_EQ(key.error().message, "no entropy");
}

TEST(BridgeInvokeKey, ComparesWholeKeys) {
    EXPECT_TRUE(same_invoke_key("abcdefghij", "abcdefghij"));
    EXPECT_FALSE(same_invoke_key("abcdefghij", "abcdefghiJ"));
    EXPECT_FALSE(same_invoke_key("abcdefghij", "abcdefghi"));
    EXPECT_FALSE(same_invoke_key("abcdefghij", ""));
}

}  // namespace
}  // namespace larkspan::bridge
