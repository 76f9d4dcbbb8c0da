/*
 * Checks that base_directory_from_name and base_directory_from_variable agree on every directory,
 * and that lookups by name are exact.
 */
#include "opener/base_directory.hpp"

#include <string>

#include <gtest/gtest.h>

namespace larkspan::opener {
namespace {

// Pages name a directory by its name, scope paths by its variable: both must
// reach the same directory.
TEST(OpenerBaseDirectory, NameAndVariableNameTheSameDirectory) {
    // Most variables are the upper-cased name with a "$", but "Executable" pairs with "$EXE".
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
        // Comparing the two optionals also fails if the variable lookup finds nothing.
        EXPECT_EQ(by_name, base_directory_from_variable(variable));
    }
}

TEST(OpenerBaseDirectory, UnknownOrMiscasedNamesNameNothing) {
    // Matching is case-sensitive, with no trimming or prefix stripping. Lower case, upper case,
    // the variable form, the short "Exe", a trailing space and a plural all fail.
    for (const char* name : {"", "home", "HOME", "$HOME", "Exe", "AppData ", "Downloads"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(base_directory_from_name(name).has_value());
    }
    // The variable lookup likewise refuses a bare name without the "$".
    EXPECT_FALSE(base_directory_from_variable("Home").has_value());
}

}  // namespace
}  // namespace larkspan::opener
