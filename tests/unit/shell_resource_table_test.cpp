/*
 * Tests `ResourceTable`'s typed lookup. `add` returns an id; `get_as<T>` hands back the object
 * only if it was added as a `shared_ptr<T>`, while `get` returns it whatever its type; `close`
 * removes it. `Picture` and `Other` have the same layout, so the type check must rest on the type
 * recorded at `add`, not on structure.
 */
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "shell/resource_table.hpp"

namespace larkspan::shell {
namespace {

struct Picture {
    int pixels = 0;
};
struct Other {
    int pixels = 0;
};

TEST(ShellResourceTable, GetAsAnswersOnlyTheKindThatWasAdded) {
    ResourceTable table;
    const auto picture = table.add(std::make_shared<Picture>(Picture{7}));
    const auto other = table.add(std::make_shared<Other>(Other{9}));
    // Converting to `shared_ptr<void>` first drops the static type, so the table records no type
    // for this entry.
    const auto untyped = table.add(std::shared_ptr<void>(std::make_shared<Picture>()));

    ASSERT_NE(table.get_as<Picture>(picture), nullptr);
    EXPECT_EQ(table.get_as<Picture>(picture)->pixels, 7);
    // Same layout, other kind: not handed out as a Picture.
    EXPECT_EQ(table.get_as<Picture>(other), nullptr);
    EXPECT_EQ(table.get_as<Other>(picture), nullptr);
    // Added without its type: only get() sees it.
    EXPECT_EQ(table.get_as<Picture>(untyped), nullptr);
    EXPECT_NE(table.get(untyped), nullptr);
    // An id that was never handed out also yields null.
    EXPECT_EQ(table.get_as<Picture>(99), nullptr);

    EXPECT_TRUE(table.close(picture));
    EXPECT_EQ(table.get_as<Picture>(picture), nullptr);
    // Closing an id a second time returns false.
    EXPECT_FALSE(table.close(picture));
}

}  // namespace
}  // namespace larkspan::shell
