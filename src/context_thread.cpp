/*
 * Runs shell::build_context on a pthread with an 8 MiB stack and blocks until it finishes, passing
 * the result back through a Job on the caller's stack. An exception from the build, or a failure
 * to create the thread, prints a report to stderr and ends the process with _exit(101), so no
 * destructors or atexit handlers run.
 */
#include "src/context_thread.hpp"

#include <pthread.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <optional>
#include <string>

#include <fmt/format.h>

namespace larkspan::app {

namespace {

constexpr const char* thread_name = "generated kavra context creation";
constexpr std::size_t stack_size = 8 * 1024 * 1024;

struct Job {
    std::optional<shell::Context> context;
};

void* build(void* data) {
    // Linux keeps at most 15 bytes of a thread name; reports use the full one.
    const std::string short_name = std::string(thread_name).substr(0, 15);
    pthread_setname_np(pthread_self(), short_name.c_str());
    try {
        static_cast<Job*>(data)->context = shell::build_context();
    } catch (const std::exception& failure) {
        fmt::print(stderr, "\nthread '{}' panicked:\n{}\n", thread_name, failure.what());
        fmt::print(stderr, "the generated Kavra `Context` panicked during creation\n");
        std::fflush(stderr);
        _exit(101);
    }
    return nullptr;
}

[[noreturn]] void thread_failed(int code) {
    fmt::print(stderr,
               "thread 'main' panicked:\nunable to create thread with 8MiB stack: Os {{ code: {}, "
               "kind: {}, message: \"{}\" }}\n",
               code, code == EAGAIN ? "WouldBlock" : "Other", std::strerror(code));
    std::fflush(stderr);
    _exit(101);
}

}  // namespace

shell::Context build_context_on_thread() {
    Job job;
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setstacksize(&attributes, stack_size);
    pthread_t thread;
    const int started = pthread_create(&thread, &attributes, &build, &job);
    pthread_attr_destroy(&attributes);
    if (started != 0) thread_failed(started);
    // After the join, the build has either stored a context or ended the process, so the optional
    // is always engaged here.
    pthread_join(thread, nullptr);
    return std::move(*job.context);
}

}  // namespace larkspan::app
