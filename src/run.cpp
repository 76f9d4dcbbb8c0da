#include "src/run.hpp"

#include <unistd.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "extensions/named_extension.hpp"
#include "platform/port.hpp"
#include "shell/app_shell.hpp"
#include "src/context_thread.hpp"

namespace larkspan::app {

namespace {

[[noreturn]] void startup_failure(const Error& error) {
    fmt::print(stderr, "error while running kavra application: Error {{ message: \"{}\" }}\n",
               error.message);
    std::fflush(stderr);
    std::_Exit(101);
}

// The command-line arguments, kept exactly as received and never read.
struct EnvironmentRecord {
    std::vector<std::string> arguments;
};

}  // namespace

int run(int argc, char** argv) {
    const EnvironmentRecord environment{std::vector<std::string>(argv, argv + argc)};
    (void)environment;

    shell::ExtensionList extensions;
    extensions.add(std::make_unique<extensions::NamedExtension>("opener"));
    auto setup = []() -> Result<void> { return {}; };

    shell::Context context = build_context_on_thread();

    auto backend = platform::make_backend();
    if (!backend) startup_failure(backend.error());
    auto shell = std::make_unique<shell::AppShell>(std::move(context), extensions, **backend, setup);

    const auto& settings = shell->context().config.plugins;
    for (const char* name : {"path", "event", "window", "webview", "app", "resources", "image", "menu"}) {
        if (auto added = extensions.add_initialised(std::make_unique<extensions::NamedExtension>(name),
                                                    *shell, settings);
            !added) {
            startup_failure(added.error());
        }
    }
    if (auto added = extensions.add_initialised(
            std::make_unique<extensions::NamedExtension>("__KAVRA_CHANNEL__"), *shell, settings);
        !added) {
        startup_failure(added.error());
    }
    if (auto initialised = extensions.initialise_all(*shell, settings); !initialised) {
        startup_failure(initialised.error());
    }

    bool start_failed = false;
    const int status = (*backend)->run([&] {
        if (auto started = shell->start(); !started) {
            fmt::print(stderr, "Failed to setup app: {}\n", started.error().message);
            std::fflush(stderr);
            start_failed = true;
            (*backend)->quit(101);
        }
    });
    if (start_failed) return 101;
    shell->exit_sequence();
    return status;
}

}  // namespace larkspan::app
