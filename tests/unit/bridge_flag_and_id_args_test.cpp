// Boolean and id-list arguments of commands, required and optional: what is
// read, and the bridge's text for what is not.
#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include <fmt/format.h>
#include <fmt/ranges.h>
#include <gtest/gtest.h>
#include <boost/json/parse.hpp>

#include "bridge/command_args.hpp"

namespace larkspan::bridge {
namespace {

struct FlagIdArgs {
    bool enabled = false;
    std::vector<std::uint32_t> items;
    std::optional<bool> checked;
    std::optional<std::vector<std::uint32_t>> more;
    static auto keys() {
        return std::tuple{arg("enabled", &FlagIdArgs::enabled), arg("items", &FlagIdArgs::items),
                          arg("checked", &FlagIdArgs::checked), arg("more", &FlagIdArgs::more)};
    }
};

// What was read, as "enabled items checked more" with "-" for none.
std::string summary(const FlagIdArgs& read) {
    return fmt::format("{} {} {} {}", read.enabled, read.items,
                       read.checked ? fmt::format("{}", *read.checked) : "-",
                       read.more ? fmt::format("{}", *read.more) : "-");
}

struct FlagIdCase {
    const char* name;
    const char* body;
    const char* outcome;  // the summary, or the error text
};

void PrintTo(const FlagIdCase& c, std::ostream* os) {
    *os << c.name;
}

class FlagIdArg : public testing::TestWithParam<FlagIdCase> {};

TEST_P(FlagIdArg, ReadsOrNamesTheFault) {
    const FlagIdCase& c = GetParam();
    auto read = read_args<FlagIdArgs>("append", Body(boost::json::parse(c.body)));
    EXPECT_EQ(read ? summary(*read) : read.error().message, c.outcome);
}

INSTANTIATE_TEST_SUITE_P(
    Table, FlagIdArg,
    testing::Values(
        FlagIdCase{"required_only", R"({"enabled":true,"items":[1,4294967295]})",
                   "true [1, 4294967295] - -"},
        FlagIdCase{"optional_given", R"({"enabled":false,"items":[],"checked":true,"more":[7]})",
                   "false [] true [7]"},
        FlagIdCase{"optional_null", R"({"enabled":false,"items":[],"checked":null,"more":null})",
                   "false [] - -"},
        FlagIdCase{"flag_as_number", R"({"enabled":1,"items":[]})",
                   "invalid args `enabled` for command `append`: invalid type: integer `1`, "
                   "expected a boolean"},
        FlagIdCase{"flag_missing", R"({"items":[]})",
                   "invalid args `enabled` for command `append`: command append missing "
                   "required key enabled"},
        FlagIdCase{"ids_as_string", R"({"enabled":true,"items":"1"})",
                   "invalid args `items` for command `append`: invalid type: string \"1\", "
                   "expected a sequence of resource ids"},
        FlagIdCase{"negative_id", R"({"enabled":true,"items":[1,-1]})",
                   "invalid args `items` for command `append`: invalid type: integer `-1`, "
                   "expected u32"},
        FlagIdCase{"id_too_large", R"({"enabled":true,"items":[4294967296]})",
                   "invalid args `items` for command `append`: invalid type: integer "
                   "`4294967296`, expected u32"},
        FlagIdCase{"fractional_id", R"({"enabled":true,"items":[1.5]})",
                   "invalid args `items` for command `append`: invalid type: floating point "
                   "`1.5`, expected u32"},
        FlagIdCase{"optional_flag_mistyped", R"({"enabled":true,"items":[],"checked":"yes"})",
                   "invalid args `checked` for command `append`: invalid type: string \"yes\", "
                   "expected a boolean"},
        FlagIdCase{"optional_ids_mistyped", R"({"enabled":true,"items":[],"more":{}})",
                   "invalid args `more` for command `append`: invalid type: map, expected a "
                   "sequence of resource ids"}),
    [](const testing::TestParamInfo<FlagIdCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace larkspan::bridge
