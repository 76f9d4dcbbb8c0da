/*
 * Checks answer_script, which turns a command Answer into a call to the callback runner with
 * either the success id or the error id. Also checks the helpers that wrap JSON in JSON.parse.
 * Success JSON that fails to validate is sent to the error callback as a quoted string. Byte
 * answers become a JSON array of numbers. Objects or arrays over the size limit are wrapped in
 * JSON.parse with a single-quoted literal.
 */
#include <string>

#include <gtest/gtest.h>

#include "bridge/answer_script.hpp"
#include "bridge/json_literal.hpp"

namespace larkspan::bridge {
namespace {

constexpr std::string_view prefix = "window.__KAVRA_INTERNALS__.runCallback(";

// A JSON object of exactly `size` bytes: {"k":"xxx…"}.
std::string object_of_size(std::size_t size) {
    // Eight bytes go to the braces, key, colon and quotes, so size must be at least 8;
    // object_of_size(10241) holds 10233 x characters.
    return "{\"k\":\"" + std::string(size - 8, 'x') + "\"}";
}

TEST(BridgeAnswerScript, DeliversEachKindToItsCallback) {
    EXPECT_EQ(answer_script(Answer::ok_json(R"({"a":[1,2]})"), 3, 4),
              R"(window.__KAVRA_INTERNALS__.runCallback(3, {"a":[1,2]}))");
    EXPECT_EQ(answer_script(Answer::ok_null(), 3, 4),
              "window.__KAVRA_INTERNALS__.runCallback(3, null)");
    EXPECT_EQ(answer_script(Answer::ok_bytes(std::string("\x00\x7f\xff", 3)), 3, 4),
              "window.__KAVRA_INTERNALS__.runCallback(3, [0,127,255])");
    EXPECT_EQ(answer_script(Answer::ok_bytes(""), 3, 4),
              "window.__KAVRA_INTERNALS__.runCallback(3, [])");
    EXPECT_EQ(answer_script(Answer::error("Command x not found"), 3, 4),
              R"(window.__KAVRA_INTERNALS__.runCallback(4, "Command x not found"))");
}

TEST(BridgeAnswerScript, InvalidSuccessJsonGoesToTheErrorCallback) {
    for (const char* text : {"{", "", "{'a':1}", "[1] 2", "undefined"}) {
        const std::string script = answer_script(Answer::ok_json(text), 3, 4);
        ASSERT_TRUE(script.starts_with(std::string(prefix) + "4, \"")) << text << ": " << script;
        EXPECT_TRUE(script.ends_with("\")")) << script;
    }
}

TEST(BridgeAnswerScript, LargeObjectsAndArraysUseJsonParse) {
    const std::string at_limit = object_of_size(10240);
    const std::string over_limit = object_of_size(10241);
    ASSERT_EQ(over_limit.size(), 10241u);

    // 10240 bytes is the largest object still written inline; one more byte switches to the
    // JSON.parse form.
    EXPECT_EQ(answer_script(Answer::ok_json(at_limit), 1, 2),
              std::string(prefix) + "1, " + at_limit + ")");
    EXPECT_EQ(answer_script(Answer::ok_json(over_limit), 1, 2),
              std::string(prefix) + "1, JSON.parse('" + over_limit + "'))");

    // A long string is never a JSON.parse candidate.
    const std::string long_string = "\"" + std::string(20000, 'y') + "\"";
    EXPECT_EQ(answer_script(Answer::ok_json(long_string), 1, 2),
              std::string(prefix) + "1, " + long_string + ")");

    // Raw bytes become an array of numbers, which can be long too.
    const std::string bytes(6000, '\x01');  // 12001 bytes of text
    // 6000 bytes of value 1 give '[' plus 6000 digits, 5999 commas and ']', 12001 characters. That
    // is over the limit, so the array is wrapped.
    const std::string script = answer_script(Answer::ok_bytes(bytes), 1, 2);
    EXPECT_TRUE(script.starts_with(std::string(prefix) + "1, JSON.parse('[1,1,"))
        << script.substr(0, 60);
}

TEST(BridgeAnswerScript, JsonParseFormEscapesBackslashesAndQuotes) {
    // Inside the single-quoted literal each backslash is doubled and each single quote escaped, so
    // the JSON escapes arrive intact at JSON.parse.
    EXPECT_EQ(json_parse_literal(R"({"a":"it's \"q\" \\ \n"})"),
              R"(JSON.parse('{"a":"it\'s \\"q\\" \\\\ \\n"}'))");
    EXPECT_EQ(json_parse_literal(""), "JSON.parse('')");

    const std::string big = "[\"'\"," + std::string(10240, '1') + "]";
    // The array exceeds 10240 bytes, so json_value_script wraps it and escapes the embedded single
    // quote.
    EXPECT_EQ(json_value_script(big), "JSON.parse('[\"\\'\"," + std::string(10240, '1') + "]')");
}

}  // namespace
}  // namespace larkspan::bridge
