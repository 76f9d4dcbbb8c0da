/*
 * Streams command output to a page callback and holds the payloads too large to evaluate inline.
 * Every copy of a Channel shares one State; State::send either evaluates a small payload through
 * the sink or pushes it into ChannelDataQueue under a fresh data number and evaluates a script
 * that makes the page call the channel fetch command, whose handler fetch_channel_data takes the
 * entry back out only for the same owner. When the last copy releases the State, its destructor
 * sends the end message, and drop_all_but discards entries for documents a window no longer shows.
 */
#include "bridge/channel.hpp"

#include <fmt/format.h>
#include <boost/json/serialize.hpp>

#include "bridge/answer_script.hpp"
#include "bridge/route.hpp"
#include "bridge/text_rules.hpp"

namespace larkspan::bridge {

namespace {

// Payloads from these sizes on are fetched by the page instead of evaluated.
constexpr std::size_t max_inline_json = 8192;
constexpr std::size_t max_inline_bytes = 1024;

constexpr std::string_view channel_id_header = "Kavra-Channel-Id";

}  // namespace

std::uint32_t ChannelDataQueue::push(Answer payload, ChannelOwner owner) {
    // The number is drawn outside the lock; relaxed order is enough because only its uniqueness
    // matters. After 2^32 pushes the counter wraps and insert_or_assign replaces any entry still
    // waiting under that number.
    const std::uint32_t number = next_number_.fetch_add(1, std::memory_order_relaxed);
    std::lock_guard lock(mutex_);
    entries_.insert_or_assign(number, Entry{std::move(payload), std::move(owner)});
    return number;
}

std::optional<Answer> ChannelDataQueue::take(std::uint32_t data_number) {
    std::lock_guard lock(mutex_);
    // extract removes the entry by key under the lock, so two takers of one number never both
    // receive it.
    auto node = entries_.extract(data_number);
    if (node.empty()) return std::nullopt;
    return std::move(node.mapped().payload);
}

std::optional<Answer> ChannelDataQueue::take_for(std::uint32_t data_number,
                                                 const ChannelOwner& requester) {
    std::lock_guard lock(mutex_);
    auto found = entries_.find(data_number);
    // An entry waiting for another owner stays untouched and is reported the same way as a missing
    // one.
    if (found == entries_.end() || !(found->second.owner == requester)) return std::nullopt;
    Answer payload = std::move(found->second.payload);
    entries_.erase(found);
    return payload;
}

void ChannelDataQueue::drop_all_but(std::string_view label, std::uint64_t document) {
    std::lock_guard lock(mutex_);
    std::erase_if(entries_, [&](const auto& entry) {
        const ChannelOwner& owner = entry.second.owner;
        // Entries of other windows are kept; for this window only the given document's entries
        // survive.
        return owner.label == label && owner.document != document;
    });
}

std::size_t ChannelDataQueue::size() const {
    std::lock_guard lock(mutex_);
    return entries_.size();
}

class Channel::State {
  public:
    State(std::uint32_t callback, std::shared_ptr<ChannelDataQueue> queue, Sink sink,
          ChannelOwner owner)
        : callback_(callback),
          queue_(std::move(queue)),
          sink_(std::move(sink)),
          owner_(std::move(owner)) {}
    State(const State&) = delete;
    State& operator=(const State&) = delete;

    ~State() {
        // next_index_ counts every send, so after three messages the page receives { end: true,
        // index: 3 }.
        sink_(run_callback_script(callback_,
                                  fmt::format("{{ end: true, index: {} }}", next_index_.load())));
    }

    std::uint32_t callback() const { return callback_; }

    void send(Answer payload) {
        // The index is taken before the size check, so inline and queued messages share one
        // sequence the page can order by.
        const std::uint32_t index = next_index_.fetch_add(1);
        const bool is_json = payload.kind == Answer::Kind::json;
        const std::size_t limit = is_json ? max_inline_json : max_inline_bytes;
        // The comparison is strict: JSON of exactly 8192 bytes is queued, 1023 raw bytes go inline
        // as an ArrayBuffer expression and 1024 are queued.
        if (payload.data.size() < limit) {
            const std::string message = is_json ? std::move(payload.data)
                                                : fmt::format("new Uint8Array({}).buffer",
                                                              bytes_as_json_array(payload.data));
            sink_(run_callback_script(callback_,
                                      fmt::format("{{ message: {}, index: {} }}", message, index)));
            return;
        }
        // The entry is stored for this channel's owner, so only that page passes take_for's check.
        const std::uint32_t data_number = queue_->push(std::move(payload), owner_);
        // The page script invokes the fetch command with the data number in the header, then
        // passes the response to the callback under the same index; a failed fetch is only logged
        // to the console.
        sink_(fmt::format(
            "window.__KAVRA_INTERNALS__.invoke('{}', null, {{ headers: {{ '{}': '{}' }} }})"
            ".then((response) => window.__KAVRA_INTERNALS__.runCallback({}, {{ message: response, "
            "index: {} }})).catch(console.error)",
            channel_fetch_command, channel_id_header, data_number, callback_, index));
    }

  private:
    std::uint32_t callback_;
    std::atomic<std::uint32_t> next_index_{0};
    std::shared_ptr<ChannelDataQueue> queue_;
    Sink sink_;
    ChannelOwner owner_;
};

Channel::Channel(std::uint32_t callback, std::shared_ptr<ChannelDataQueue> queue, Sink sink,
                 ChannelOwner owner)
    : state_(
          std::make_shared<State>(callback, std::move(queue), std::move(sink), std::move(owner))) {}

std::uint32_t Channel::callback() const {
    return state_->callback();
}

void Channel::send_json(const boost::json::value& value) const {
    state_->send(Answer::ok_json(boost::json::serialize(value)));
}

void Channel::send_bytes(std::string bytes) const {
    state_->send(Answer::ok_bytes(std::move(bytes)));
}

Result<std::uint32_t> parse_channel_arg(std::string_view text) {
    constexpr std::string_view prefix = "__CHANNEL__:";
    // "__CHANNEL__:42" gives 42; the text after the prefix must parse with parse_decimal_u32 or
    // the call fails.
    if (!text.starts_with(prefix)) return fail("invalid channel string");
    const auto id = parse_decimal_u32(text.substr(prefix.size()));
    if (!id) return fail("invalid channel ID");
    return *id;
}

Result<Answer> fetch_channel_data(ChannelDataQueue& queue, const Headers& headers,
                                  const ChannelOwner& requester) {
    const std::string* value = find_header(headers, channel_id_header);
    // The header must be visible ASCII before it is parsed; a missing, non-ASCII or non-numeric
    // value fails as a missing id.
    const auto number =
        value != nullptr && is_visible_ascii(*value) ? parse_decimal_u32(*value) : std::nullopt;
    if (!number) return fail("missing channel id header");
    auto payload = queue.take_for(*number, requester);
    if (!payload) return fail("data not found");
    return std::move(*payload);
}

}  // namespace larkspan::bridge
