#include "src/run.hpp"

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "base/ui_thread.hpp"
#include "bridge/invoke_key.hpp"
#include "bridge/page_scripts.hpp"
#include "extensions/app_extension.hpp"
#include "extensions/event_extension.hpp"
#include "extensions/image_extension.hpp"
#include "extensions/menu_extension.hpp"
#include "extensions/named_extension.hpp"
#include "extensions/path_extension.hpp"
#include "extensions/webview_extension.hpp"
#include "extensions/window_extension.hpp"
#include "opener/opener_extension.hpp"
#include "platform/port.hpp"
#include "shell/app_shell.hpp"
#include "shell/bridge_host.hpp"
#include "shell/default_menu.hpp"
#include "shell/menu_actions.hpp"
#include "shell/page_assembly.hpp"
#include "src/context_thread.hpp"
#include "src/variant.hpp"

namespace larkspan::app {

namespace {

[[noreturn]] void startup_failure(std::string_view message) {
    fmt::print(stderr, "error while running kavra application: Error {{ message: \"{}\" }}\n",
               message);
    std::fflush(stderr);
    std::_Exit(101);
}

// The command-line arguments, kept exactly as received and never read.
struct EnvironmentRecord {
    std::vector<std::string> arguments;
};

// The shell builder's own part: the invoke key and the request sender script,
// made once per process.
struct Builder {
    std::string invoke_key;
    std::string request_sender;
};

Builder make_builder() {
    auto key = bridge::make_invoke_key();
    if (!key) {
        fmt::print(stderr, "failed to create the invoke key: {}\n", key.error().message);
        std::fflush(stderr);
        std::_Exit(101);
    }
    std::string sender = bridge::render_request_sender(*key);
    return Builder{std::move(*key), std::move(sender)};
}

void add_or_fail(shell::ExtensionList& list, std::unique_ptr<shell::Extension> extension,
                 shell::AppShell& shell) {
    if (auto added =
            list.add_initialised(std::move(extension), shell, shell.context().config.plugins);
        !added) {
        startup_failure(added.error().message);
    }
}

void register_builtin_extensions(shell::ExtensionList& list, shell::AppShell& shell) {
    using extensions::NamedExtension;
    add_or_fail(list, std::make_unique<extensions::PathExtension>(), shell);
    add_or_fail(list, std::make_unique<extensions::EventExtension>(), shell);
    add_or_fail(list, std::make_unique<extensions::WindowExtension>(), shell);
    add_or_fail(list, std::make_unique<extensions::WebviewExtension>(), shell);
    add_or_fail(list, std::make_unique<extensions::AppExtension>(), shell);
    add_or_fail(list, std::make_unique<extensions::ResourcesExtension>(), shell);
    add_or_fail(list, std::make_unique<extensions::ImageExtension>(), shell);
    add_or_fail(list, std::make_unique<extensions::MenuExtension>(), shell);
}

}  // namespace

int run(int argc, char** argv) {
    // This thread runs the loop: the UI thread.
    base::claim_ui_thread();
    // The end of the desktop session takes the quit path, however early it comes.
    platform::catch_session_end_signals();
    const EnvironmentRecord environment{std::vector<std::string>(argv, argv + argc)};
    (void)environment;

    // 1-3: the builder, the opener extension and the (empty) setup step.
    Builder builder = make_builder();
    shell::ExtensionList extensions;
    extensions.add(std::make_unique<opener::OpenerExtension>(
        true, opener::system_desktop(platform::make_desktop_services())));
    auto setup = []() -> Result<void> { return {}; };

    // 4: the Application context, on its own thread.
    shell::Context context = build_context_on_thread();
    extend_capabilities(context.capabilities);

    // 6-8: the shell's state and the event loop, on this (the main) thread.
    auto backend = platform::make_backend();
    if (!backend) startup_failure(backend.error().message);
    // One instance per desktop session: a second launch hands over to the first
    // and ends before it builds a window or loads a page.
    if (!(*backend)->claim_instance(context.config.identifier)) return 0;
    shell::AppShell shell(std::move(context), extensions, **backend, setup);
    auto channel_queue = std::make_shared<bridge::ChannelDataQueue>();
    shell::BridgeHost bridge(shell, builder.invoke_key, channel_queue);
    shell::PageAssembly pages(shell, bridge, builder.request_sender);
    shell.set_page_server(&pages);

    // 5, 9: the default menu, installed before any window exists.
    const auto& package = shell.context().package;
    if (auto installed = (*backend)->set_menu(
            shell::build_default_menu(package, shell.context().config.bundle, package.name),
            [&shell](const platform::MenuItem& item) {
                shell::perform_menu_action(shell, item.action);
            });
        !installed) {
        startup_failure(installed.error().message);
    }

    // 10-13: the built-in extensions, the channel extension, then every set-up step.
    register_builtin_extensions(extensions, shell);
    add_or_fail(extensions, std::make_unique<extensions::NamedExtension>("__KAVRA_CHANNEL__"),
                shell);
    if (auto added = register_variant_extensions(extensions, shell, bridge); !added) {
        startup_failure(added.error().message);
    }
    if (auto initialised = extensions.initialise_all(shell, shell.context().config.plugins);
        !initialised) {
        startup_failure(initialised.error().message);
    }

    // 14: the event loop.
    bool start_failed = false;
    platform::LoopHooks hooks;
    hooks.start = [&] {
        if (auto started = shell.start(); !started) {
            fmt::print(stderr, "Failed to setup app: {}\n", started.error().message);
            std::fflush(stderr);
            start_failed = true;
            (*backend)->quit(101);
        }
    };
    // Logging out, shutting down or losing the display is a quit.
    hooks.session_end = [&shell] { shell.quit(); };
    hooks.reopen = [&shell] { shell.reopen(); };
    hooks.display_lost = [&shell] {
        shell.abandon_windows();
        shell.exit_sequence();
    };
    const int status = (*backend)->run(std::move(hooks));
    // The worker pool is joined before the bridge goes: its tasks answer
    // through the bridge.
    if (start_failed) {
        shell.join_workers();
        return 101;
    }
    shell.exit_sequence();
    return status;
}

}  // namespace larkspan::app
