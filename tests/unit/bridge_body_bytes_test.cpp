#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <boost/json/parse.hpp>

#include "bridge/invoke.hpp"

namespace larkspan::bridge {
namespace {

// The scheme route carries bytes raw, the message route as a list of numbers:
// a command gets the same bytes either way.
TEST(BridgeBodyBytes, RawBodiesAndListsOfByteValues) {
    const std::vector<std::pair<std::string, std::optional<std::string>>> json_cases = {
        {"[1,2,3]", std::string("\x01\x02\x03")},
        {"[0,255]", std::string("\x00\xFF", 2)},
        {"[]", std::string()},
        {"[256]", std::nullopt},
        {"[-1]", std::nullopt},
        {"[1.5]", std::nullopt},
        {"[1.0]", std::nullopt},
        {"[\"1\"]", std::nullopt},
        {"[null]", std::nullopt},
        {"[[1]]", std::nullopt},
        {"18446744073709551615", std::nullopt},
        {"{\"0\":1}", std::nullopt},
        {"\"\\u0001\"", std::nullopt},
    };
    for (const auto& [text, expected] : json_cases) {
        EXPECT_EQ(body_bytes(Body(boost::json::parse(text))), expected) << text;
    }
    EXPECT_EQ(body_bytes(Body(RawBytes{std::string("\x00\x01", 2)})), std::string("\x00\x01", 2));
    EXPECT_EQ(body_bytes(Body(RawBytes{})), std::string());
}

}  // namespace
}  // namespace larkspan::bridge
