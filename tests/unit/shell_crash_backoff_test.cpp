/*
 * Tests `CrashBackoff`, which decides how long to wait before reloading a crashed page.
 * `delay_for` maps a crash's place in a streak to a delay. `on_crash` tracks the streak against
 * the time points it is given and returns that delay, and a gap of `quiet_period` after the last
 * reload ends a streak. The tests pass in explicit time points and never read a real clock.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <utility>
#include <vector>

#include "shell/crash_backoff.hpp"

namespace larkspan::shell {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

TEST(CrashBackoff, ScheduleIsFreeThenDoublingThenBounded) {
    // The first three crashes are free. From the fourth, the delay starts at 1 s and doubles
    // through 2, 4 and 8 s, then stays at the 10 s cap even for crash 1000000.
    const std::vector<std::pair<int, long long>> schedule = {
        {1, 0},    {2, 0},     {3, 0},     {4, 1000},   {5, 2000},   {6, 4000},
        {7, 8000}, {8, 10000}, {9, 10000}, {10, 10000}, {40, 10000}, {1000000, 10000},
    };
    for (const auto& [crash, expected] : schedule) {
        EXPECT_EQ(CrashBackoff::delay_for(crash).count(), expected) << "crash " << crash;
    }
}

TEST(CrashBackoff, NeverNegativeAndNeverShrinksWithinAStreak) {
    milliseconds previous{0};
    // Over crashes 1 to 199, no delay is smaller than the one before it or larger than
    // `longest_delay`.
    for (int crash = 1; crash < 200; ++crash) {
        const milliseconds delay = CrashBackoff::delay_for(crash);
        EXPECT_GE(delay, previous) << "crash " << crash;
        EXPECT_LE(delay, CrashBackoff::longest_delay);
        previous = delay;
    }
}

TEST(CrashBackoff, APageThatCrashesRightAfterEachReloadWaitsLongerEachTime) {
    CrashBackoff backoff;
    auto now = CrashBackoff::Clock::time_point{} + seconds(100);
    std::vector<long long> delays;
    for (int i = 0; i < 12; ++i) {
        const milliseconds delay = backoff.on_crash(now);
        delays.push_back(delay.count());
        // The page dies 200 ms after it was reloaded.
        now += delay + milliseconds(200);
    }
    const std::vector<long long> expected = {0,    0,     0,     1000,  2000,  4000,
                                             8000, 10000, 10000, 10000, 10000, 10000};
    EXPECT_EQ(delays, expected);
    EXPECT_EQ(backoff.streak(), 12);
}

TEST(CrashBackoff, AQuietPeriodAfterTheLastReloadEndsTheStreak) {
    CrashBackoff backoff;
    auto now = CrashBackoff::Clock::time_point{} + seconds(100);
    // Each crash comes 10 ms after the reload before it. The delays run 0, 0, 0, 1000, 2000, so
    // the last reload was 2000 ms after the fifth crash.
    for (int i = 0; i < 5; ++i) now += backoff.on_crash(now) + milliseconds(10);
    ASSERT_EQ(backoff.streak(), 5);
    // Quiet, counted from the reload rather than from the crash: the last
    // reload came 2 s after the crash.
    now += CrashBackoff::quiet_period - milliseconds(20);
    // Since the last reload, quiet_period − 20 ms + 10 ms has passed, just under quiet, so the
    // streak goes on and crash six waits 4000 ms. Counted from the crash, the gap would be
    // quiet_period + 1990 ms and would have ended the streak.
    EXPECT_EQ(backoff.on_crash(now).count(), 4000);
    EXPECT_EQ(backoff.streak(), 6);
    // The reload came 4000 ms after crash six, so exactly `quiet_period` has now passed since it.
    // That gap counts as quiet: the streak restarts at 1 with no delay.
    now += milliseconds(4000) + CrashBackoff::quiet_period;
    EXPECT_EQ(backoff.on_crash(now).count(), 0);
    EXPECT_EQ(backoff.streak(), 1);
}

TEST(CrashBackoff, OccasionalCrashesAreAlwaysReloadedAtOnce) {
    CrashBackoff backoff;
    auto now = CrashBackoff::Clock::time_point{};
    for (int i = 0; i < 50; ++i) {
        // A delay of 0 means the reload happens at the crash itself, so each crash arrives more
        // than `quiet_period` after the previous reload.
        now += CrashBackoff::quiet_period + seconds(1);
        EXPECT_EQ(backoff.on_crash(now).count(), 0);
    }
}

}  // namespace
}  // namespace larkspan::shell
