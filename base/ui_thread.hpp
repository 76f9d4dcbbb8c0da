#pragma once

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <thread>

// The UI thread is the one thread that runs the event loop and touches
// windows, web views, the menu and the shell's own state. The start-up
// sequence records it first thing (claim_ui_thread); code that may run
// nowhere else says so with LARKSPAN_ASSERT_UI_THREAD(). Other threads reach
// that code only through Backend::post.
//
// With LARKSPAN_THREAD_CHECKS defined (test and development builds, see
// CMakeLists.txt) a call from another thread, or before any thread was
// recorded, ends the process with one line naming the caller; without it the
// assertion compiles to nothing.
namespace larkspan::base {

namespace detail {
inline std::atomic<std::thread::id> ui_thread_id{};
}  // namespace detail

// Records the calling thread as the UI thread. Call on the process's main
// thread before any other thread is started.
inline void claim_ui_thread() {
    detail::ui_thread_id.store(std::this_thread::get_id(), std::memory_order_release);
}

// True on the recorded UI thread; false elsewhere and before any was recorded.
inline bool on_ui_thread() {
    return detail::ui_thread_id.load(std::memory_order_acquire) == std::this_thread::get_id();
}

// Takes the caller's place as text, not as std::source_location: the fuzz
// targets build with a clang that lacks it.
inline void check_ui_thread(const char* function, const char* file, unsigned line) {
    if (on_ui_thread()) return;
    std::fprintf(stderr, "larkspan: %s called off the UI thread (%s:%u)\n", function, file, line);
    std::fflush(stderr);
    std::abort();
}

}  // namespace larkspan::base

#ifdef LARKSPAN_THREAD_CHECKS
#define LARKSPAN_ASSERT_UI_THREAD() \
    ::larkspan::base::check_ui_thread(__PRETTY_FUNCTION__, __FILE__, __LINE__)
#else
#define LARKSPAN_ASSERT_UI_THREAD() ((void)0)
#endif
