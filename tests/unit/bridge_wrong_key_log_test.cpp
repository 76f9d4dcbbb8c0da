#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "bridge/wrong_key_log.hpp"

namespace larkspan::bridge {
namespace {

TEST(BridgeWrongKeyLog, FirstFewInFullThenACountAtPowersOfTwo) {
    WrongKeyLog log;
    std::vector<std::pair<int, std::string>> written;
    for (int i = 1; i <= 100000; ++i) {
        if (auto line = log.next()) written.emplace_back(i, *line);
    }
    const std::vector<int> expected = {1,   2,   3,    4,    5,    16,   32,    64,    128,
                                       256, 512, 1024, 2048, 4096, 8192, 16384, 32768, 65536};
    std::vector<int> seen;
    for (const auto& [count, line] : written) {
        seen.push_back(count);
        EXPECT_TRUE(line.ends_with("\n")) << line;
        EXPECT_EQ(line.find('\n'), line.size() - 1) << "one line each: " << line;
        EXPECT_NE(line.find("wrong __KAVRA_INVOKE_KEY__ value"), std::string::npos) << line;
    }
    EXPECT_EQ(seen, expected);
    EXPECT_NE(written[4].second.find("further ones are only counted"), std::string::npos);
    EXPECT_NE(written.back().second.find("ignored 65536 bridge requests"), std::string::npos);
}

}  // namespace
}  // namespace larkspan::bridge
