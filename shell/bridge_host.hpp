#pragma once

#include <memory>
#include <optional>
#include <string>

#include <boost/url/url.hpp>

#include "bridge/channel.hpp"
#include "bridge/invoke_request.hpp"
#include "bridge/wrong_key_log.hpp"
#include "platform/port.hpp"

namespace larkspan::shell {

class AppShell;

// "message is larger than {} bytes": a posted message over `limit`.
std::string message_too_large(std::size_t limit);

// The shell side of the bridge: takes requests from both routes, checks the
// invoke key and the permissions, dispatches, and delivers the answers. Its
// entry points run on the UI thread; answers and channel messages may come
// from any thread and are carried there. It must outlive the shell's worker
// pool (AppShell::exit_sequence joins it).
class BridgeHost {
  public:
    BridgeHost(AppShell& shell, std::string invoke_key,
               std::shared_ptr<bridge::ChannelDataQueue> channel_queue);

    // The "ipc" scheme of window `label`.
    // The key is compared before the body is read; a body over
    // max_request_body fails with body_too_large().
    void on_scheme_request(const std::string& label, HttpRequest request, platform::SchemeBody body,
                           platform::SchemeResponder respond);
    // A string posted to the "ipc" message handler of window `label`. One
    // over max_request_body fails with message_too_large() in the console.
    void on_message(const std::string& label, std::string message, std::string page_url);
    // Window `label` shows a new document: what the old one left unfetched goes.
    void on_page_committed(const std::string& label);

    // A channel whose messages are evaluated in the page of window `label`
    // that asked for it from `page_url`, while that page is shown.
    bridge::Channel make_channel(const std::string& label,
                                 const boost::urls::url_view_base& page_url,
                                 std::uint32_t callback);
    // The payloads that channels of every window have queued for fetching.
    const bridge::ChannelDataQueue& channel_queue() const { return *channel_queue_; }

  private:
    // Messages up to this size are decoded before their key is compared, so
    // that their decoding errors reach the page's console; larger ones must
    // hold the key first.
    static constexpr std::size_t small_message = 64 * 1024;

    bool may_carry_key(std::string_view message) const;
    void note_wrong_key();
    void handle(const std::string& label, bridge::InvokeRequest request, bridge::Responder respond);
    // A responder whose `deliver` runs on the UI thread, wherever it is called.
    bridge::Responder responder(bridge::Responder::Deliver deliver);
    // A page that asked for something: the window's document count when it
    // asked, and the URL it asked from.
    struct Asker {
        std::uint64_t document;
        boost::urls::url page_url;
    };
    // Evaluates in the window's page; with `asker`, only while that page is
    // still the one shown. UI thread only.
    void evaluate(const std::string& label, std::string script,
                  std::optional<Asker> asker = std::nullopt);

    AppShell& shell_;
    const std::string invoke_key_;
    std::shared_ptr<bridge::ChannelDataQueue> channel_queue_;
    // The application's base URL, parsed once.
    boost::urls::url base_url_;
    bridge::WrongKeyLog wrong_key_log_;
};

}  // namespace larkspan::shell
