/*
 * Checks the lookups of base directories by name, by variable and by table position, and that
 * base_directory_name gives the name back. Each name or position is checked against another lookup
 * instead of against fixed values.
 */
#include "platform/base_directory.hpp"

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include <gtest/gtest.h>

namespace larkspan::platform {
namespace {

// Pages name a directory by its name, scope paths by its variable: both must
// reach the same directory.
TEST(PlatformBaseDirectory, NameAndVariableNameTheSameDirectory) {
    // Most variables are the name in capitals after a $, but Executable's is $EXE.
    const std::pair<std::string, std::string> cases[] = {
        {"Audio", "$AUDIO"},         {"Cache", "$CACHE"},         {"Config", "$CONFIG"},
        {"Data", "$DATA"},           {"LocalData", "$LOCALDATA"}, {"Document", "$DOCUMENT"},
        {"Download", "$DOWNLOAD"},   {"Picture", "$PICTURE"},     {"Public", "$PUBLIC"},
        {"Video", "$VIDEO"},         {"Resource", "$RESOURCE"},   {"Temp", "$TEMP"},
        {"AppConfig", "$APPCONFIG"}, {"AppData", "$APPDATA"},     {"AppLocalData", "$APPLOCALDATA"},
        {"AppCache", "$APPCACHE"},   {"AppLog", "$APPLOG"},       {"Desktop", "$DESKTOP"},
        {"Executable", "$EXE"},      {"Font", "$FONT"},           {"Home", "$HOME"},
        {"Runtime", "$RUNTIME"},     {"Template", "$TEMPLATE"},
    };
    for (const auto& [name, variable] : cases) {
        SCOPED_TRACE(name);
        const auto by_name = base_directory_from_name(name);
        ASSERT_TRUE(by_name.has_value());
        // Comparing the optionals requires the variable lookup to yield this same directory, not
        // just some value.
        EXPECT_EQ(by_name, base_directory_from_variable(variable));
    }
}

TEST(PlatformBaseDirectory, UnknownOrMiscasedNamesNameNothing) {
    // Names match exactly: no other casing, no trimming, no leading $, no plural, and a bare name
    // is not accepted as a variable.
    for (const char* name : {"", "home", "HOME", "$HOME", "Exe", "AppData ", "Downloads"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(base_directory_from_name(name).has_value());
    }
    EXPECT_FALSE(base_directory_from_variable("Home").has_value());
}

// Pages may send a directory's number instead of its name: the position in the
// table from 1, the name then gives it back.
TEST(PlatformBaseDirectory, NumbersCountTheTableFromOne) {
    const std::pair<std::uint64_t, std::string_view> cases[] = {
        {1, "Audio"},       {2, "Cache"}, {11, "Resource"}, {14, "AppData"},
        {19, "Executable"}, {21, "Home"}, {23, "Template"},
    };
    for (const auto& [position, name] : cases) {
        SCOPED_TRACE(position);
        const auto directory = base_directory_from_position(position);
        ASSERT_TRUE(directory.has_value());
        EXPECT_EQ(directory, base_directory_from_name(name));
        EXPECT_EQ(base_directory_name(*directory), name);
    }
    // Position 0 and 24, one past Template's 23, are out of range, and UINT64_MAX must not wrap
    // into range.
    for (std::uint64_t position : {std::uint64_t{0}, std::uint64_t{24}, UINT64_MAX}) {
        EXPECT_FALSE(base_directory_from_position(position).has_value()) << position;
    }
}

}  // namespace
}  // namespace larkspan::platform
