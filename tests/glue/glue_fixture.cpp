#include "tests/glue/glue_fixture.hpp"

#include <stdexcept>
#include <vector>

#include <fmt/format.h>
#include <boost/json/serialize.hpp>
#include <boost/json/string.hpp>

#include "extensions/app_extension.hpp"
#include "extensions/event_extension.hpp"
#include "extensions/menu_extension.hpp"
#include "extensions/named_extension.hpp"

namespace larkspan::fake {

namespace {

class GlueExtension final : public shell::Extension {
  public:
    explicit GlueExtension(std::shared_ptr<SlowGate> gate) : gate_(std::move(gate)) {}
    std::string_view name() const override { return "glue"; }
    bool invoke(shell::Shell& shell, shell::Invocation& call) override {
        if (call.command != "slow") return false;
        shell.spawn([gate = gate_, respond = std::move(call.respond)]() mutable {
            gate->opened.wait();
            respond(bridge::Answer::ok_json("\"late\""));
            gate->answer_handed_over();
        });
        return true;
    }

  private:
    std::shared_ptr<SlowGate> gate_;
};

shell::Context glue_context() {
    shell::Context context = shell::build_context();
    context.capabilities.allowed_commands["plugin:glue|slow"] = {bridge::CommandGrant{
        .scope_id = std::nullopt,
        .window_patterns = {"main"},
        .webview_patterns = {},
        .origin = bridge::OriginKind{bridge::OriginKind::Kind::local, {}},
    }};
    return context;
}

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

Glue::Glue()
    : shell(glue_context(), extensions, backend, [] { return Result<void>{}; }),
      bridge(shell, std::string(kInvokeKey), std::make_shared<bridge::ChannelDataQueue>()) {
    // The routes the start-up sequence gives the shell, minus the asset scheme.
    shell::PageRoutes routes;
    routes.ipc_scheme = [this](const std::string& label, HttpRequest request,
                               platform::SchemeBody body, platform::SchemeResponder respond) {
        bridge.on_scheme_request(label, std::move(request), std::move(body), std::move(respond));
    };
    routes.ipc_message = [this](const std::string& label, std::string message, std::string url) {
        bridge.on_message(label, std::move(message), std::move(url));
    };
    routes.page_committed = [this](const std::string& label) { bridge.on_page_committed(label); };
    shell.set_routes(std::move(routes));

    std::vector<std::unique_ptr<shell::Extension>> builtins;
    builtins.push_back(std::make_unique<extensions::EventExtension>(shell));
    builtins.push_back(std::make_unique<extensions::AppExtension>());
    builtins.push_back(std::make_unique<extensions::ResourcesExtension>(shell));
    builtins.push_back(std::make_unique<extensions::MenuExtension>(shell));
    builtins.push_back(std::make_unique<extensions::NamedExtension>("window"));
    builtins.push_back(std::make_unique<GlueExtension>(gate));
    for (auto& extension : builtins) {
        if (auto added = extensions.add_initialised(std::move(extension), shell,
                                                    shell.context().config.plugins);
            !added) {
            throw std::runtime_error(added.error().message);
        }
    }
}

Glue::~Glue() {
    gate->release();
    shell.exit_sequence();
}

void Glue::start() {
    if (auto started = shell.start(); !started) throw std::runtime_error(started.error().message);
    main().commit(std::string(kLocalPage));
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

std::string ipc_message(std::string_view command, std::string payload, std::string_view key,
                        int callback, int error) {
    return fmt::format(
        "{{\"cmd\":{},\"callback\":{},\"error\":{},\"payload\":{},\"options\":null,"
        "\"__KAVRA_INVOKE_KEY__\":{}}}",
        boost::json::serialize(boost::json::string(command)), callback, error, payload,
        boost::json::serialize(boost::json::string(key)));
}

}  // namespace larkspan::fake
