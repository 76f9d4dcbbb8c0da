#pragma once

#include <atomic>
#include <future>
#include <memory>
#include <string>

#include "shell/app_shell.hpp"
#include "shell/bridge_host.hpp"
#include "shell/extension_list.hpp"
#include "shell/page_assembly.hpp"
#include "tests/glue/fake_backend.hpp"

// The shell's glue as the start-up sequence assembles it, on the fake backend:
// the built-in event, menu, resources, app, path and image extensions, the bridge, and a
// "glue" extension whose `slow` command answers from the worker pool once the
// test opens its gate.
namespace larkspan::fake {

// The invoke key of the fixture's bridge: the one the fuzz seeds carry.
inline constexpr std::string_view invoke_key = "seedKeyseedKeyseedKe";
// The local page the main window shows after Glue::start().
inline constexpr std::string_view local_page = "kavra://localhost/index.html";

// The gate of the `slow` command.
struct SlowGate {
    // Lets the waiting workers answer; later calls do nothing.
    void release() {
        if (!released.exchange(true)) open.set_value();
    }
    std::atomic<bool> released{false};
    std::promise<void> open;
    std::shared_future<void> opened = open.get_future().share();
    // Called by each worker once it has handed its answer over.
    void answer_handed_over() {
        if (finished.fetch_add(1) == 0) answered.set_value();
    }
    // Ready once the first worker has handed its answer over.
    std::promise<void> answered;
    std::future<void> answered_future = answered.get_future();
    // The workers that have.
    std::atomic<int> finished{0};
};

class Glue {
  public:
    Glue();
    // Opens the gate, then the exit sequence, as the start-up sequence runs it
    // after the loop.
    ~Glue();

    // The start run event: builds the main window, which then shows local_page.
    void start();
    FakeWindow& main() { return *backend.window("main"); }

    // Members in the order of the start-up sequence.
    FakeBackend backend;
    shell::ExtensionList extensions;
    shell::AppShell shell;
    shell::BridgeHost bridge;
    shell::PageAssembly pages;
    std::shared_ptr<SlowGate> gate = std::make_shared<SlowGate>();
};

// An "ipc" scheme request for `command` ("plugin:event|listen") from the
// local page, with a JSON body.
HttpRequest ipc_request(std::string_view command, std::string body,
                        std::string_view key = invoke_key,
                        std::string_view origin = "kavra://localhost");
// A message for the "ipc" script message handler.
std::string ipc_message(std::string_view command, std::string payload,
                        std::string_view key = invoke_key, int callback = 11, int error = 12);

}  // namespace larkspan::fake
