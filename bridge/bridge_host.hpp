#pragma once

#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "bridge/channel.hpp"
#include "bridge/invoke_request.hpp"
#include "platform/port.hpp"

namespace larkspan::shell {
class AppShell;
}

namespace larkspan::bridge {

// The shell side of the bridge: takes requests from both routes, checks the
// invoke key and the permissions, dispatches, and delivers the answers.
class BridgeHost {
public:
    BridgeHost(shell::AppShell& shell, std::string invoke_key,
               std::shared_ptr<ChannelDataQueue> channel_queue);

    // The "ipc" scheme of window `label`.
    void on_scheme_request(const std::string& label, HttpRequest request,
                           platform::SchemeResponder respond);
    // A string posted to the "ipc" message handler of window `label`.
    void on_message(const std::string& label, std::string message, std::string page_url);

    // A channel whose messages are evaluated in the pages of window `label`.
    Channel make_channel(const std::string& label, std::uint32_t callback);
    // The payloads that channels of every window have queued for fetching.
    const ChannelDataQueue& channel_queue() const { return *channel_queue_; }

private:
    void handle(const std::string& label, InvokeRequest request, Responder respond);
    // Runs `task` on the main thread: now when already there, else in the next loop turn.
    void on_main_thread(std::function<void()> task);
    // Evaluates in the window's page; with `document`, only while that document
    // is still the one shown.
    void evaluate(const std::string& label, std::string script,
                  std::optional<std::uint64_t> document = std::nullopt);

    shell::AppShell& shell_;
    const std::string invoke_key_;
    std::shared_ptr<ChannelDataQueue> channel_queue_;
    std::string base_url_;
    std::thread::id main_thread_;
};

}  // namespace larkspan::bridge
