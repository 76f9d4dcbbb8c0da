// The end-to-end test variant: adds the "e2e" extension, whose `stream`
// command sends messages of chosen kinds and sizes through a channel and whose
// `queue_size` command tells how many channel payloads wait to be fetched, and
// grants both to the local pages of window "main". No command of the product
// takes a channel, so this is how the tests reach channels in the real engine.
//
// It also gives the tests a way to act on the window where no outside tool can
// reach another client's window (Wayland): see WindowControl below.
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include <fcntl.h>
#include <glib-unix.h>
#include <gtk/gtk.h>
#include <unistd.h>

#include <fmt/format.h>
#include <boost/json/array.hpp>
#include <boost/json/object.hpp>
#include <boost/json/serialize.hpp>
#include <boost/json/string.hpp>

#include "bridge/answer_script.hpp"
#include "bridge/channel.hpp"
#include "shell/app_shell.hpp"
#include "shell/bridge_host.hpp"
#include "src/variant.hpp"

namespace larkspan::app {

namespace {

// One message to send: JSON text or raw bytes of exactly `size` bytes.
struct Message {
    enum class Kind { json, quoted, bytes, random };
    Kind kind = Kind::json;
    std::size_t size = 0;
};

// A JSON string of `size` bytes, quotes included, of one letter chosen by the
// message index so that the page can tell the messages apart.
boost::json::value json_message(std::size_t size, std::size_t index) {
    const char letter = static_cast<char>('a' + index % 26);
    return boost::json::string(size < 2 ? 0 : size - 2, letter);
}

// A JSON list of `size` bytes holding one string made of the pair "'\\" (an
// apostrophe and a backslash, three bytes of JSON) and "x" as padding: the
// characters that answer scripts must escape.
boost::json::value quoted_message(std::size_t size) {
    const std::size_t room = size < 4 ? 0 : size - 4;
    std::string text;
    for (std::size_t i = 0; i < room / 3; ++i) text += "'\\";
    text.append(room % 3, 'x');
    return boost::json::array{boost::json::string(text)};
}

// Byte i of message `index` is (i + index) mod 256.
std::string bytes_message(std::size_t size, std::size_t index) {
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i + index) & 0xff);
    return bytes;
}

// Raw bytes from xorshift32, seeded by the stream's seed and the message
// index: each step gives four bytes, lowest first. Unlike the pattern of
// bytes_message, a moved or repeated block of any length shows.
std::string random_message(std::size_t size, std::uint32_t seed, std::size_t index) {
    std::uint32_t state = seed + static_cast<std::uint32_t>(index) * 0x9E3779B9u;
    if (state == 0) state = 1;
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; i += 4) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        for (std::size_t j = 0; j < 4 && i + j < size; ++j) {
            bytes[i + j] = static_cast<char>((state >> (8 * j)) & 0xff);
        }
    }
    return bytes;
}

Result<std::vector<Message>> read_messages(const boost::json::value& list) {
    const auto* array = list.if_array();
    if (!array) return fail("`messages` must be a list");
    std::vector<Message> messages;
    for (const auto& entry : *array) {
        const auto* object = entry.if_object();
        const auto* kind = object ? object->if_contains("kind") : nullptr;
        const auto* size = object ? object->if_contains("size") : nullptr;
        if (!kind || !kind->is_string() || !size || !size->is_number()) {
            return fail("each message needs a `kind` and a `size`");
        }
        Message message{.size = static_cast<std::size_t>(size->to_number<std::uint64_t>())};
        if (kind->get_string() == "bytes") {
            message.kind = Message::Kind::bytes;
        } else if (kind->get_string() == "quoted") {
            message.kind = Message::Kind::quoted;
        } else if (kind->get_string() == "random") {
            message.kind = Message::Kind::random;
        } else if (kind->get_string() != "json") {
            return fail("`kind` is \"json\", \"quoted\", \"bytes\" or \"random\"");
        }
        messages.push_back(message);
    }
    return messages;
}

// The unsigned 32-bit number `key` of the arguments; 0 when it is absent.
Result<std::uint32_t> optional_u32(const boost::json::object& args, std::string_view key) {
    const auto* value = args.if_contains(key);
    if (!value) return 0u;
    boost::system::error_code ec;
    const auto number = value->to_number<std::uint32_t>(ec);
    if (ec) return fail(fmt::format("`{}` must be a number from 0 to 4294967295", key));
    return number;
}

class E2eExtension final : public shell::Extension {
  public:
    explicit E2eExtension(shell::BridgeHost& bridge) : bridge_(bridge) {
        using bridge::Answer;
        using shell::Invocation;
        using shell::Shell;
        // The bytes the command received, as a list of numbers.
        commands_.add("bytes", [](Shell&, const Invocation& call) -> Result<Answer> {
            auto bytes = bridge::body_bytes(call.body);
            if (!bytes) return fail("the body carries no bytes");
            return Answer::ok_json(bridge::bytes_as_json_array(*bytes));
        });
        commands_.add("length", [](Shell&, const Invocation& call) -> Result<Answer> {
            const auto* raw = std::get_if<bridge::RawBytes>(&call.body);
            if (!raw) return fail("the body is not raw bytes");
            return Answer::ok_json(std::to_string(raw->bytes.size()));
        });
        commands_.add("queue_size", [this](Shell&, const Invocation&) -> Result<Answer> {
            return Answer::ok_json(std::to_string(bridge_.channel_queue().size()));
        });
        commands_.add("stream", [this](Shell& shell, const Invocation& call, shell::Reply reply) {
            stream(shell, call, std::move(reply));
        });
    }

    std::string_view name() const override { return "e2e"; }

  private:
    // Answers first, then sends the messages from the worker pool.
    void stream(shell::Shell& shell, const shell::Invocation& call, shell::Reply reply) const {
        const auto* json = std::get_if<boost::json::value>(&call.body);
        const auto* args = json ? json->if_object() : nullptr;
        const auto* channel_text = args ? args->if_contains("channel") : nullptr;
        const auto* list = args ? args->if_contains("messages") : nullptr;
        if (!channel_text || !channel_text->is_string() || !list) {
            return reply(fail("stream takes a `channel` and `messages`"));
        }
        auto callback = bridge::parse_channel_arg(channel_text->get_string());
        if (!callback) return reply(std::unexpected(callback.error()));
        auto messages = read_messages(*list);
        if (!messages) return reply(std::unexpected(messages.error()));
        const auto seed = optional_u32(*args, "seed");
        if (!seed) return reply(std::unexpected(seed.error()));
        // A pause between messages keeps a stream going while its page moves on.
        const auto interval_ms = optional_u32(*args, "interval_ms");
        if (!interval_ms) return reply(std::unexpected(interval_ms.error()));
        const std::chrono::milliseconds interval{std::min<std::uint32_t>(*interval_ms, 1000)};

        auto channel = std::make_shared<std::optional<bridge::Channel>>(
            bridge_.make_channel(call.webview_label, call.page_url, *callback));
        reply(bridge::Answer::ok_null());
        shell.spawn([channel, seed = *seed, interval, messages = std::move(*messages)] {
            for (std::size_t index = 0; index < messages.size(); ++index) {
                if (index > 0 && interval.count() > 0) std::this_thread::sleep_for(interval);
                const Message& message = messages[index];
                switch (message.kind) {
                    case Message::Kind::json:
                        (*channel)->send_json(json_message(message.size, index));
                        break;
                    case Message::Kind::quoted:
                        (*channel)->send_json(quoted_message(message.size));
                        break;
                    case Message::Kind::bytes:
                        (*channel)->send_bytes(bytes_message(message.size, index));
                        break;
                    case Message::Kind::random:
                        (*channel)->send_bytes(random_message(message.size, seed, index));
                        break;
                }
            }
            // The last holder lets go here: the page is sent the end message.
            channel->reset();
        });
    }

    shell::BridgeHost& bridge_;
};

// Test control of the main window. When LARKSPAN_E2E_CONTROL names a FIFO,
// each line written to it is one request, run on the toolkit's loop, and each
// request appends one JSON line to the file "<LARKSPAN_E2E_CONTROL>.answers":
//   state        {"title", "mapped", "width", "height", "app_id", "display"}
//   resize W H   asks for a window size of W x H, as a compositor's or the
//                user's resize would (the size limits still apply)
//   close        the close request a compositor sends for the close button
//                (a toolkit delete event, which the shell answers as usual)
class WindowControl {
  public:
    static void start_from_environment() {
        const char* path = std::getenv("LARKSPAN_E2E_CONTROL");
        if (path == nullptr || *path == '\0') return;
        // Read and write, so that the FIFO never reports an end when a writer leaves.
        const int fd = open(path, O_RDWR | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) {
            fmt::print(stderr, "e2e: cannot open {}: {}\n", path, errno);
            return;
        }
        auto* control = new WindowControl(path);  // lives as long as the process
        g_unix_fd_add(fd, G_IO_IN, &WindowControl::readable, control);
    }

  private:
    explicit WindowControl(std::string path) : answers_(std::move(path) + ".answers") {}

    static gboolean readable(int fd, GIOCondition, gpointer data) {
        auto* self = static_cast<WindowControl*>(data);
        char buffer[512];
        ssize_t got = 0;
        while ((got = read(fd, buffer, sizeof buffer)) > 0) self->pending_.append(buffer, got);
        std::size_t end = 0;
        while ((end = self->pending_.find('\n')) != std::string::npos) {
            const std::string line = self->pending_.substr(0, end);
            self->pending_.erase(0, end + 1);
            self->answer(self->run(line));
        }
        return G_SOURCE_CONTINUE;
    }

    static GtkWindow* main_window() {
        GList* windows = gtk_window_list_toplevels();
        GtkWindow* found = nullptr;
        for (GList* item = windows; item != nullptr && found == nullptr; item = item->next) {
            auto* window = GTK_WINDOW(item->data);
            const char* title = gtk_window_get_title(window);
            if (gtk_window_get_window_type(window) == GTK_WINDOW_TOPLEVEL && title != nullptr) {
                found = window;
            }
        }
        g_list_free(windows);
        return found;
    }

    boost::json::object run(const std::string& line) {
        GtkWindow* window = main_window();
        if (window == nullptr) return {{"error", "no main window"}};
        int width = 0;
        int height = 0;
        if (line == "state") {
            gtk_window_get_size(window, &width, &height);
            GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(window));
            return {{"title", gtk_window_get_title(window)},
                    {"mapped", static_cast<bool>(gtk_widget_get_mapped(GTK_WIDGET(window)))},
                    {"width", width},
                    {"height", height},
                    {"app_id", g_get_prgname()},
                    {"display", G_OBJECT_TYPE_NAME(display)}};
        }
        if (std::sscanf(line.c_str(), "resize %d %d", &width, &height) == 2) {
            gtk_window_resize(window, width, height);
            return {{"done", "resize"}};
        }
        if (line == "close") {
            GdkWindow* surface = gtk_widget_get_window(GTK_WIDGET(window));
            if (surface == nullptr) return {{"error", "the window is not realised"}};
            GdkEvent* event = gdk_event_new(GDK_DELETE);
            event->any.window = GDK_WINDOW(g_object_ref(surface));
            event->any.send_event = FALSE;
            gdk_display_put_event(gdk_window_get_display(surface), event);
            gdk_event_free(event);
            return {{"done", "close"}};
        }
        return {{"error", "unknown request: " + line}};
    }

    void answer(const boost::json::object& reply) const {
        if (FILE* file = std::fopen(answers_.c_str(), "a")) {
            fmt::print(file, "{}\n", boost::json::serialize(reply));
            std::fclose(file);
        }
    }

    std::string answers_;
    std::string pending_;
};

}  // namespace

void extend_capabilities(bridge::CapabilitySet& capabilities) {
    for (const char* command :
         {"plugin:e2e|stream", "plugin:e2e|queue_size", "plugin:e2e|bytes", "plugin:e2e|length"}) {
        capabilities.allowed_commands[command] = {bridge::CommandGrant{
            .scope_id = std::nullopt,
            .window_patterns = {"main"},
            .webview_patterns = {},
            .origin = bridge::OriginKind{bridge::OriginKind::Kind::local, {}},
        }};
    }
}

Result<void> register_variant_extensions(shell::ExtensionList& extensions, shell::AppShell& shell,
                                         shell::BridgeHost& bridge) {
    WindowControl::start_from_environment();
    return extensions.add_initialised(std::make_unique<E2eExtension>(bridge), shell,
                                      shell.context().config.plugins);
}

}  // namespace larkspan::app
