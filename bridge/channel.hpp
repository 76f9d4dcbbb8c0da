#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include <boost/json/value.hpp>

#include "base/error.hpp"
#include "bridge/invoke.hpp"

namespace larkspan::bridge {

// The page a queued channel payload waits for: a window, the count of the
// document it shows and that document's origin ("https://host:port", as
// Origin::serialise() writes it).
struct ChannelOwner {
    std::string label;
    std::uint64_t document = 0;
    std::string origin;

    bool operator==(const ChannelOwner&) const = default;
};

// Large channel payloads waiting for the page to fetch them, shared by all
// web views. Any thread.
class ChannelDataQueue {
  public:
    // Stores a JSON or bytes answer under the next data number and returns it.
    std::uint32_t push(Answer payload, ChannelOwner owner = {});
    // Removes and returns the entry; nullopt when there is none.
    std::optional<Answer> take(std::uint32_t data_number);
    // The same, only for the page it waits for: an entry that waits for
    // another window, document or origin stays and is not named.
    std::optional<Answer> take_for(std::uint32_t data_number, const ChannelOwner& requester);
    // Removes the entries of window `label` that wait for a document other
    // than `document`: those pages are gone and will never fetch them.
    void drop_all_but(std::string_view label, std::uint64_t document);
    // How many entries wait to be fetched.
    std::size_t size() const;

  private:
    struct Entry {
        Answer payload;
        ChannelOwner owner;
    };

    std::atomic<std::uint32_t> next_number_{0};
    mutable std::mutex mutex_;
    std::map<std::uint32_t, Entry> entries_;
};

// A stream of messages from a command to a page callback. Copies share one
// message counter; when the last copy goes, the page is sent the end message
// "{ end: true, index: <messages sent> }". Any thread.
class Channel {
  public:
    // Evaluates a script in the page that owns the channel. Called on the
    // sending (or last releasing) thread; it hands the script to the main
    // thread itself.
    using Sink = std::function<void(std::string script)>;

    // Queued payloads are stored for `owner`, the page that receives the messages.
    Channel(std::uint32_t callback, std::shared_ptr<ChannelDataQueue> queue, Sink sink,
            ChannelOwner owner = {});

    std::uint32_t callback() const;

    // Small payloads are evaluated into the page directly; JSON of 8192
    // bytes and more, or 1024 raw bytes and more, is queued and fetched by
    // the page through the channel fetch command.
    void send_json(const boost::json::value& value) const;
    void send_bytes(std::string bytes) const;

  private:
    class State;
    std::shared_ptr<State> state_;
};

// Reads a channel argument "__CHANNEL__:<callback id>".
Result<std::uint32_t> parse_channel_arg(std::string_view text);

// The channel fetch command: takes the entry named by the "Kavra-Channel-Id"
// header out of the queue, if it waits for `requester`, the page that asks.
// The command is open to every page that holds the invoke key, and the data
// numbers are one process-wide count: without the owner check a page could
// read what a channel queued for another document (the one it replaced a
// moment ago, say). Someone else's entry fails as "data not found".
Result<Answer> fetch_channel_data(ChannelDataQueue& queue, const Headers& headers,
                                  const ChannelOwner& requester);

}  // namespace larkspan::bridge
