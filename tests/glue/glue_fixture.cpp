/*
 * Assembles the shell the tests drive on the fake backend: a context that grants the test-only
 * `slow` command to the main window, the built-in extensions plus a `glue` extension whose command
 * blocks a worker on a shared gate, and helpers that build "ipc" scheme requests and script
 * messages in the form the bridge reads. Glue's constructor wires the shell, bridge and page
 * server, then initialises each extension in turn. start() runs the shell's start and reports the
 * commit of local_page in the main window. The destructor opens the gate before the exit sequence,
 * so a worker still waiting on it can end.
 */
#include "tests/glue/glue_fixture.hpp"

#include <stdexcept>
#include <vector>

#include <fmt/format.h>
#include <boost/json/serialize.hpp>
#include <boost/json/string.hpp>

#include "extensions/app_extension.hpp"
#include "extensions/event_extension.hpp"
#include "extensions/image_extension.hpp"
#include "extensions/menu_extension.hpp"
#include "extensions/named_extension.hpp"
#include "extensions/path_extension.hpp"
#include "extensions/webview_extension.hpp"
#include "extensions/window_extension.hpp"

namespace larkspan::fake {

namespace {

class GlueExtension final : public shell::Extension {
  public:
    // The handler answers from a spawned task, not from the handler itself. The task blocks until
    // the gate opens, replies with the JSON string "late", and only then counts itself in the
    // gate. Because of that order, a test waiting on answered_future knows the reply has already
    // been handed to the shell.
    explicit GlueExtension(std::shared_ptr<SlowGate> gate) {
        commands_.add("slow",
                      [gate = std::move(gate)](shell::Shell& shell, const shell::Invocation&,
                                               shell::Reply reply) {
                          shell.spawn([gate, reply = std::move(reply)]() mutable {
                              gate->opened.wait();
                              reply(bridge::Answer::ok_json("\"late\""));
                              gate->answer_handed_over();
                          });
                      });
    }
    std::string_view name() const override { return "glue"; }
};

shell::Context glue_context() {
    shell::Context context = shell::build_context();
    // Grants plugin:glue|slow, with no scope, to windows matching "main" and to local-origin pages
    // only. Without this entry the command would not be in the context's allowed table at all.
    context.capabilities.allowed_commands["plugin:glue|slow"] = {bridge::CommandGrant{
        .scope_id = std::nullopt,
        .window_patterns = {"main"},
        .webview_patterns = {},
        .origin = bridge::OriginKind{bridge::OriginKind::Kind::local, {}},
    }};
    return context;
}

// Escapes only ':' and '|', the two separators a command name carries, and passes every other
// character through. For example, "plugin:event|listen" becomes "plugin%3Aevent%7Clisten".
std::string percent_encoded(std::string_view command) {
    std::string out;
    for (char c : command) {
        if (c == ':') {
            out.append("%3A");
        } else if (c == '|') {
            out.append("%7C");
        } else {
            out.push_back(c);
        }
    }
    return out;
}

}  // namespace

// Members initialise in declaration order: backend, extensions, shell, bridge, pages. So shell and
// bridge bind to members that are already built. The gate is declared last, but its default
// initialiser still runs before this body, which hands it to GlueExtension.
Glue::Glue()
    : shell(glue_context(), extensions, backend, [] { return Result<void>{}; }),
      bridge(shell, std::string(invoke_key), std::make_shared<bridge::ChannelDataQueue>()),
      pages(shell, bridge, std::string()) {
    shell.set_page_server(&pages);

    // Extensions are initialised one by one with the shell and the configured plugins. The first
    // failure throws with its message, so a Glue is either built with every extension or not built
    // at all.
    std::vector<std::unique_ptr<shell::Extension>> builtins;
    builtins.push_back(std::make_unique<extensions::EventExtension>());
    builtins.push_back(std::make_unique<extensions::AppExtension>());
    builtins.push_back(std::make_unique<extensions::ResourcesExtension>());
    builtins.push_back(std::make_unique<extensions::MenuExtension>());
    builtins.push_back(std::make_unique<extensions::WindowExtension>());
    builtins.push_back(std::make_unique<extensions::WebviewExtension>());
    builtins.push_back(std::make_unique<extensions::PathExtension>());
    builtins.push_back(std::make_unique<extensions::ImageExtension>());
    builtins.push_back(std::make_unique<GlueExtension>(gate));
    for (auto& extension : builtins) {
        if (auto added = extensions.add_initialised(std::move(extension), shell,
                                                    shell.context().config.plugins);
            !added) {
            throw std::runtime_error(added.error().message);
        }
    }
}

// The gate is released first. Otherwise a `slow` command still blocked on it would keep the exit
// sequence waiting for its worker.
Glue::~Glue() {
    gate->release();
    shell.exit_sequence();
}

// A failed start becomes an exception. The commit then reports local_page as the main window's
// document, as the engine would after loading it.
void Glue::start() {
    if (auto started = shell.start(); !started) throw std::runtime_error(started.error().message);
    main().commit(std::string(local_page));
}

HttpRequest ipc_request(std::string_view command, std::string body, std::string_view key,
                        std::string_view origin) {
    HttpRequest request;
    request.method = "POST";
    request.uri = fmt::format("ipc://localhost/{}", percent_encoded(command));
    request.headers = {{"Content-Type", "application/json"},
                       {"Kavra-Callback", "11"},
                       {"Kavra-Error", "12"},
                       {"Kavra-Invoke-Key", std::string(key)},
                       {"Origin", std::string(origin)}};
    request.body = std::move(body);
    return request;
}

// The command and key are serialised as JSON strings, so quotes and backslashes in them are
// escaped. The payload, however, is inserted raw and must already be JSON text. For example,
// payload "{}" yields ...,"payload":{},"options":null,...
std::string ipc_message(std::string_view command, std::string payload, std::string_view key,
                        int callback, int error) {
    return fmt::format(
        "{{\"cmd\":{},\"callback\":{},\"error\":{},\"payload\":{},\"options\":null,"
        "\"__KAVRA_INVOKE_KEY__\":{}}}",
        boost::json::serialize(boost::json::string(command)), callback, error, payload,
        boost::json::serialize(boost::json::string(key)));
}

}  // namespace larkspan::fake
