// The number arguments of commands (`double` members of an argument struct):
// any JSON number is read, anything else fails with the bridge's text.
#include <optional>
#include <string>
#include <tuple>

#include <gtest/gtest.h>
#include <boost/json/parse.hpp>

#include "bridge/command_args.hpp"

namespace larkspan::bridge {
namespace {

struct PointArgs {
    double x = 0;
    static auto keys() { return std::tuple{arg("x", &PointArgs::x)}; }
};

struct NumberCase {
    const char* name;
    const char* body;
    std::optional<double> value;  // none: fails with `error`
    const char* error;
};

void PrintTo(const NumberCase& c, std::ostream* os) {
    *os << c.name;
}

class NumberArg : public testing::TestWithParam<NumberCase> {};

TEST_P(NumberArg, ReadsAnyNumber) {
    const NumberCase& c = GetParam();
    auto read = read_args<PointArgs>("monitor_from_point", Body(boost::json::parse(c.body)));
    if (c.value) {
        ASSERT_TRUE(read) << read.error().message;
        EXPECT_EQ(read->x, *c.value);
    } else {
        ASSERT_FALSE(read);
        EXPECT_EQ(read.error().message, c.error);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, NumberArg,
    testing::Values(
        NumberCase{"integer", R"({"x":12})", 12.0, ""},
        NumberCase{"negative", R"({"x":-7})", -7.0, ""},
        NumberCase{"fraction", R"({"x":0.5})", 0.5, ""},
        NumberCase{"largest_u64", R"({"x":18446744073709551615})", 18446744073709551615.0, ""},
        NumberCase{"smallest_i64", R"({"x":-9223372036854775808})", -9223372036854775808.0, ""},
        NumberCase{"huge_double", R"({"x":1e308})", 1e308, ""},
        NumberCase{"string", R"({"x":"1"})", std::nullopt,
                   "invalid args `x` for command `monitor_from_point`: invalid type: string "
                   "\"1\", expected f64"},
        NumberCase{"boolean", R"({"x":true})", std::nullopt,
                   "invalid args `x` for command `monitor_from_point`: invalid type: boolean "
                   "`true`, expected f64"},
        NumberCase{"list", R"({"x":[1]})", std::nullopt,
                   "invalid args `x` for command `monitor_from_point`: invalid type: sequence, "
                   "expected f64"},
        NumberCase{"null", R"({"x":null})", std::nullopt,
                   "invalid args `x` for command `monitor_from_point`: command "
                   "monitor_from_point missing required key x"},
        NumberCase{"missing", R"({})", std::nullopt,
                   "invalid args `x` for command `monitor_from_point`: command "
                   "monitor_from_point missing required key x"}),
    [](const testing::TestParamInfo<NumberCase>& info) { return std::string(info.param.name); });

TEST(NumberArg, ABytesPayloadHasNoKeys) {
    auto read = read_args<PointArgs>("monitor_from_point", Body(RawBytes{}));
    ASSERT_FALSE(read);
    EXPECT_EQ(read.error().message,
              "invalid args `x` for command `monitor_from_point`: command monitor_from_point "
              "expected a value for key x but the IPC call used a bytes payload");
}

}  // namespace
}  // namespace larkspan::bridge
