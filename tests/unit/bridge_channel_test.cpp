/*
 * Tests the channel that turns payloads into script strings for a sink. Small payloads go inline
 * in a runCallback call. Larger ones are pushed into a shared ChannelDataQueue, and the page gets
 * a script that fetches them by data number. Message indices and data numbers are counted
 * separately per channel, and one end message follows when the last copy of a channel is
 * destroyed. Queue entries carry a ChannelOwner, so fetch_channel_data and drop_all_but only hand
 * out or keep entries for the matching document. Parsing of "__CHANNEL__:" arguments and of the
 * channel id header is covered too.
 */
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <boost/json/parse.hpp>

#include "bridge/channel.hpp"

namespace larkspan::bridge {
namespace {

// Prefix shared by every inline script; each expectation appends the channel id, the message or
// end flag, and the index.
constexpr std::string_view run = "window.__KAVRA_INTERNALS__.runCallback(";

// Collects the scripts a channel emits; the vector sits behind a shared pointer so the sink copy
// held by the channel appends to the same vector the test reads after the channel (and its end
// script) is gone.
struct Recorder {
    std::shared_ptr<std::vector<std::string>> scripts =
        std::make_shared<std::vector<std::string>>();
    Channel::Sink sink() const {
        // Captures the pointer by value, so the sink stays valid even when the Recorder is a
        // temporary, as in Recorder{}.sink().
        return [scripts = scripts](std::string script) { scripts->push_back(std::move(script)); };
    }
};

// Expected script for a queued payload: it fetches the entry by data number through the channel id
// header, then passes the response to runCallback with the channel's callback id and the message
// index, e.g. fetch_script(0, 9, 1) for the first queued payload sent second.
std::string fetch_script(std::uint32_t data_number, std::uint32_t callback, std::uint32_t index) {
    return "window.__KAVRA_INTERNALS__.invoke('plugin:__KAVRA_CHANNEL__|fetch', null, { headers: { "
           "'Kavra-Channel-Id': '" +
           std::to_string(data_number) +
           "' } }).then((response) => window.__KAVRA_INTERNALS__.runCallback(" +
           std::to_string(callback) + ", { message: response, index: " + std::to_string(index) +
           " })).catch(console.error)";
}

// A JSON string value whose text is exactly `size` bytes.
boost::json::value json_of_size(std::size_t size) {
    // Subtracts the two quote characters the serializer adds, so json_of_size(8191) holds 8189
    // letters and serializes to 8191 bytes.
    return boost::json::string(std::string(size - 2, 'a'));
}

// Shows the limits: JSON text of 8191 bytes is inlined and 8192 is queued; bytes of length 1023
// are inlined and 1024 are queued.
TEST(BridgeChannel, SmallPayloadsAreEvaluatedAndLargeOnesQueued) {
    auto queue = std::make_shared<ChannelDataQueue>();
    Recorder recorder;
    std::string json_8191(8191, 'a');  // a JSON string: quotes around 8189 letters
    json_8191.front() = json_8191.back() = '"';
    {
        // Leaving the block destroys the only copy, which appends the end script as the sixth
        // entry.
        Channel channel(9, queue, recorder.sink());
        channel.send_json(json_of_size(8191));
        channel.send_json(json_of_size(8192));
        channel.send_bytes(std::string(1023, '\x02'));
        channel.send_bytes(std::string(1024, '\x03'));
        channel.send_json(boost::json::parse(R"({"a":1})"));
    }
    const auto& s = *recorder.scripts;
    ASSERT_EQ(s.size(), 6u);
    EXPECT_EQ(s[0], std::string(run) + "9, { message: " + json_8191 + ", index: 0 })");
    // The 8192-byte payload is the first queued one, so it gets data number 0 while its message
    // index is 1.
    EXPECT_EQ(s[1], fetch_script(0, 9, 1));
    // Inline bytes are written as a comma-separated decimal array handed to
    // Uint8Array(...).buffer, so each 0x02 byte becomes "2".
    std::string array_1023 = "[2";
    for (int i = 1; i < 1023; ++i) array_1023 += ",2";
    array_1023 += "]";
    EXPECT_EQ(s[2], std::string(run) + "9, { message: new Uint8Array(" + array_1023 +
                        ").buffer, index: 2 })");
    EXPECT_EQ(s[3], fetch_script(1, 9, 3));
    EXPECT_EQ(s[4], std::string(run) + R"(9, { message: {"a":1}, index: 4 }))");
    // The end message takes the next index after the last payload.
    EXPECT_EQ(s[5], std::string(run) + "9, { end: true, index: 5 })");

    // take removes the entry; the second take(1) below finds nothing.
    const auto json = queue->take(0);
    ASSERT_TRUE(json.has_value());
    EXPECT_EQ(json->kind, Answer::Kind::json);
    EXPECT_EQ(json->data.size(), 8192u);
    const auto bytes = queue->take(1);
    ASSERT_TRUE(bytes.has_value());
    EXPECT_EQ(bytes->kind, Answer::Kind::bytes);
    EXPECT_EQ(bytes->data, std::string(1024, '\x03'));
    EXPECT_FALSE(queue->take(1).has_value());
}

// Copies share one index counter and one end message: the end is emitted only when the second copy
// is destroyed, at index 2 after one send from each copy.
TEST(BridgeChannel, EndIsSentOnceWhenTheLastCopyGoes) {
    auto queue = std::make_shared<ChannelDataQueue>();
    Recorder recorder;
    auto first = std::make_unique<Channel>(4, queue, recorder.sink());
    auto second = std::make_unique<Channel>(*first);
    first->send_json(nullptr);
    first.reset();
    second->send_json(true);
    // Destroying the first copy emitted no end script.
    EXPECT_EQ(recorder.scripts->size(), 2u);
    second.reset();
    ASSERT_EQ(recorder.scripts->size(), 3u);
    EXPECT_EQ(recorder.scripts->back(), std::string(run) + "4, { end: true, index: 2 })");
}

// A channel that sent nothing still ends, with index 0.
TEST(BridgeChannel, EmptyChannelEndsWithIndexZero) {
    Recorder recorder;
    { Channel channel(1, std::make_shared<ChannelDataQueue>(), recorder.sink()); }
    EXPECT_EQ(*recorder.scripts,
              std::vector<std::string>{std::string(run) + "1, { end: true, index: 0 })"});
}

// Four threads each send 50 payloads of 2000 bytes, all over the 1024-byte limit, so there are 200
// queued entries and indices 0 to 199, and the end goes out at index 200 once the original and
// every thread's copy are destroyed.
TEST(BridgeChannel, IndicesAndDataNumbersAreUniqueAcrossThreads) {
    auto queue = std::make_shared<ChannelDataQueue>();
    std::mutex mutex;
    std::vector<std::string> scripts;
    {
        // The sink is called from four threads, so it appends under a lock.
        Channel channel(2, queue, [&](std::string script) {
            std::lock_guard lock(mutex);
            scripts.push_back(std::move(script));
        });
        std::vector<std::thread> threads;
        for (int t = 0; t < 4; ++t) {
            threads.emplace_back([channel] {
                for (int i = 0; i < 50; ++i) channel.send_bytes(std::string(2000, 'z'));
            });
        }
        for (auto& thread : threads) thread.join();
    }
    ASSERT_EQ(scripts.size(), 201u);
    EXPECT_EQ(scripts.back(), std::string(run) + "2, { end: true, index: 200 })");
    // Every data number from 0 to 199 must be present.
    for (std::uint32_t n = 0; n < 200; ++n) EXPECT_TRUE(queue->take(n).has_value()) << n;
}

// Both payloads are over their limits, so they are queued as numbers 0 and 1 tagged with the owner
// ("main", 1, origin). drop_all_but("main", 2) removes only those two entries: the same window
// with count 2 and a different window both survive.
TEST(BridgeChannel, QueuedPayloadsGoWithTheDocumentTheyWereFor) {
    auto queue = std::make_shared<ChannelDataQueue>();
    {
        Channel channel(3, queue, Recorder{}.sink(), ChannelOwner{"main", 1, "kavra://localhost"});
        channel.send_bytes(std::string(4096, 'x'));
        channel.send_json(json_of_size(9000));
    }
    const std::uint32_t current =
        queue->push(Answer::ok_bytes("kept"), {"main", 2, "kavra://localhost"});
    const std::uint32_t other_window =
        queue->push(Answer::ok_bytes("other"), {"other", 1, "kavra://localhost"});
    ASSERT_EQ(queue->size(), 4u);

    queue->drop_all_but("main", 2);
    EXPECT_EQ(queue->size(), 2u);
    EXPECT_FALSE(queue->take(0).has_value());
    EXPECT_FALSE(queue->take(1).has_value());
    EXPECT_EQ(queue->take(current)->data, "kept");
    EXPECT_EQ(queue->take(other_window)->data, "other");
}

// Only the exact, case-sensitive "__CHANNEL__:" prefix is accepted, followed by a decimal u32 with
// an optional plus sign. An empty, negative, overflowing or trailing-text id gives "invalid
// channel ID", and any other text gives "invalid channel string".
TEST(BridgeChannel, ParsesChannelArguments) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"__CHANNEL__:12", "12"},
        {"__CHANNEL__:+12", "12"},
        {"__CHANNEL__:4294967295", "4294967295"},
        {"__CHANNEL__:", "invalid channel ID"},
        {"__CHANNEL__:-1", "invalid channel ID"},
        {"__CHANNEL__:4294967296", "invalid channel ID"},
        {"__CHANNEL__:1x", "invalid channel ID"},
        {"__CHANNEL__12", "invalid channel string"},
        {"__channel__:12", "invalid channel string"},
        {"", "invalid channel string"},
    };
    for (const auto& [text, expected] : cases) {
        const auto id = parse_channel_arg(text);
        EXPECT_EQ(id ? std::to_string(*id) : id.error().message, expected) << text;
    }
}

// The header name matches in any letter case; an entry is handed out once and removed, so fetching
// it again gives "data not found".
TEST(BridgeChannelFetch, AnswersTheEntryOnceByHeader) {
    ChannelDataQueue queue;
    // Pushed without an owner; a default ChannelOwner{} requester matches such entries.
    const std::uint32_t json_number = queue.push(Answer::ok_json("[1]"));
    const std::uint32_t bytes_number = queue.push(Answer::ok_bytes("raw"));
    EXPECT_EQ(queue.size(), 2u);

    const auto json = fetch_channel_data(queue, {{"kavra-channel-id", std::to_string(json_number)}},
                                         ChannelOwner{});
    ASSERT_TRUE(json.has_value());
    EXPECT_EQ(json->kind, Answer::Kind::json);
    EXPECT_EQ(json->data, "[1]");

    const auto bytes = fetch_channel_data(
        queue, {{"Kavra-Channel-Id", std::to_string(bytes_number)}}, ChannelOwner{});
    ASSERT_TRUE(bytes.has_value());
    EXPECT_EQ(bytes->kind, Answer::Kind::bytes);
    EXPECT_EQ(bytes->data, "raw");

    const auto again = fetch_channel_data(
        queue, {{"Kavra-Channel-Id", std::to_string(json_number)}}, ChannelOwner{});
    ASSERT_FALSE(again.has_value());
    EXPECT_EQ(again.error().message, "data not found");
    EXPECT_EQ(queue.size(), 0u);
}

// An owned entry goes only to a requester equal in window label, count and origin, including the
// port; a refused fetch leaves the entry queued.
TEST(BridgeChannelFetch, HandsAnEntryOnlyToTheDocumentItWaitsFor) {
    const ChannelOwner owner{"main", 4, "kavra://localhost"};
    struct Case {
        const char* what;
        ChannelOwner requester;
        bool answered;
    };
    const std::vector<Case> cases = {
        {"another window", {"other", 4, "kavra://localhost"}, false},
        {"the document before", {"main", 3, "kavra://localhost"}, false},
        {"the document after", {"main", 5, "kavra://localhost"}, false},
        // The page that replaced the owner, before the shell heard of it.
        {"another origin, same count", {"main", 4, "https://larkspan.example"}, false},
        {"another port", {"main", 4, "kavra://localhost:1"}, false},
        {"no owner at all", {}, false},
        {"the owner", owner, true},
    };
    ChannelDataQueue queue;
    const std::uint32_t number = queue.push(Answer::ok_bytes("secret"), owner);
    const Headers headers = {{"Kavra-Channel-Id", std::to_string(number)}};
    for (const Case& c : cases) {
        const auto answer = fetch_channel_data(queue, headers, c.requester);
        EXPECT_EQ(answer.has_value(), c.answered) << c.what;
        if (answer) {
            EXPECT_EQ(answer->data, "secret");
        } else {
            EXPECT_EQ(answer.error().message, "data not found") << c.what;
            EXPECT_EQ(queue.size(), 1u) << c.what << ": a refused fetch must not take the entry";
        }
    }
    // Only the owner's fetch took the entry.
    EXPECT_EQ(queue.size(), 0u);
}

// A missing header, a wrong header name, or a value that is not a decimal u32 all give the same
// "missing channel id header" message. A well-formed number with no entry gives "data not found",
// and "+0" is read as 0.
TEST(BridgeChannelFetch, RejectsMissingOrUnreadableHeaders) {
    ChannelDataQueue queue;
    queue.push(Answer::ok_json("1"));
    const std::vector<Headers> cases = {{},
                                        {{"Kavra-Channel-Id", ""}},
                                        {{"Kavra-Channel-Id", "x"}},
                                        {{"Kavra-Channel-Id", "-1"}},
                                        {{"Kavra-Channel-Id", "4294967296"}},
                                        {{"Kavra-Channel", "0"}}};
    for (const Headers& headers : cases) {
        const auto answer = fetch_channel_data(queue, headers, ChannelOwner{});
        ASSERT_FALSE(answer.has_value());
        EXPECT_EQ(answer.error().message, "missing channel id header");
    }
    EXPECT_EQ(
        fetch_channel_data(queue, {{"Kavra-Channel-Id", "7"}}, ChannelOwner{}).error().message,
        "data not found");
    EXPECT_TRUE(
        fetch_channel_data(queue, {{"Kavra-Channel-Id", "+0"}}, ChannelOwner{}).has_value());
}

}  // namespace
}  // namespace larkspan::bridge
