#include <thread>

#include <gtest/gtest.h>

#include "base/ui_thread.hpp"
#include "shell/event_bus.hpp"
#include "shell/resource_table.hpp"

namespace larkspan::base {
namespace {

// The test program's main thread is its UI thread, as the application's is.
const bool ui_thread_claimed = (claim_ui_thread(), true);

TEST(UiThread, IsTheThreadThatClaimedIt) {
    ASSERT_TRUE(ui_thread_claimed);
    EXPECT_TRUE(on_ui_thread());
    bool elsewhere = true;
    std::thread([&] { elsewhere = on_ui_thread(); }).join();
    EXPECT_FALSE(elsewhere);
}

#ifdef LARKSPAN_THREAD_CHECKS
TEST(UiThreadDeathTest, UiOnlyStateTouchedFromAnotherThreadEndsTheProcess) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    shell::EventBus events;
    shell::ResourceTable resources;
    EXPECT_DEATH(std::thread([&] { events.listen("ping", "main", "main"); }).join(),
                 "called off the UI thread");
    EXPECT_DEATH(std::thread([&] { resources.add(nullptr); }).join(), "called off the UI thread");
    // On the UI thread both are fine.
    EXPECT_EQ(events.listen("ping", "main", "main"), 1u);
    EXPECT_EQ(resources.add(nullptr), 1u);
}
#endif

}  // namespace
}  // namespace larkspan::base
