#pragma once

#include <chrono>
#include <optional>

namespace larkspan::shell {

// Paces the reloads that follow the death of a page's web content process. A
// page that crashes now and then is reloaded at once; one that kills its
// process again and again waits longer before each reload, up to a bound, so
// that it cannot keep the machine busy.
class CrashBackoff {
  public:
    using Clock = std::chrono::steady_clock;
    using Delay = std::chrono::milliseconds;

    // Crashes of one streak that are reloaded without waiting.
    static constexpr int free_reloads = 3;
    static constexpr Delay first_delay{1000};
    static constexpr Delay longest_delay{10000};
    // A streak ends once the page has run this long after its last reload.
    static constexpr Delay quiet_period{30000};

    // The wait before the reload that follows the `crash`-th crash of a streak
    // (counted from 1): none for the first few, then doubling, bounded.
    static Delay delay_for(int crash);

    // Records a crash at `now` and returns the wait before reloading.
    Delay on_crash(Clock::time_point now);

    // Crashes in the current streak, this one included.
    int streak() const { return streak_; }

  private:
    int streak_ = 0;
    std::optional<Clock::time_point> last_reload_;
};

}  // namespace larkspan::shell
