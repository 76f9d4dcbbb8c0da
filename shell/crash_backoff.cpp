#include "shell/crash_backoff.hpp"

#include <algorithm>

namespace larkspan::shell {

CrashBackoff::Delay CrashBackoff::delay_for(int crash) {
    if (crash <= free_reloads) return Delay{0};
    // Doubling from the first delay; the shift stays small enough never to overflow.
    const int doublings = std::min(crash - free_reloads - 1, 20);
    return std::min<Delay>(first_delay * (1LL << doublings), longest_delay);
}

CrashBackoff::Delay CrashBackoff::on_crash(Clock::time_point now) {
    if (last_reload_ && now - *last_reload_ >= quiet_period) streak_ = 0;
    ++streak_;
    const Delay delay = delay_for(streak_);
    last_reload_ = now + delay;
    return delay;
}

}  // namespace larkspan::shell
