// The bridge benchmark variant: adds the "bench" extension, whose `echo`
// command answers a raw-bytes body with the same bytes, and grants it to the
// local pages of window "main". The product has no command that carries raw
// bytes both ways, so this is how the benchmark measures the bridge's
// throughput through the same decoding, permission check, routing and answer
// as any command.
#include <memory>
#include <optional>
#include <utility>
#include <variant>

#include "bridge/capability_set.hpp"
#include "shell/app_shell.hpp"
#include "shell/extension_list.hpp"
#include "src/variant.hpp"

namespace larkspan::app {

namespace {

class BenchExtension final : public shell::Extension {
  public:
    BenchExtension() {
        // The bytes move from the request into the answer: nothing is copied.
        commands_.add("echo", [](shell::Shell&, shell::Invocation& call) -> Result<bridge::Answer> {
            auto* raw = std::get_if<bridge::RawBytes>(&call.body);
            if (!raw) return fail("echo takes a raw-bytes body");
            return bridge::Answer::ok_bytes(std::move(raw->bytes));
        });
    }

    std::string_view name() const override { return "bench"; }
};

}  // namespace

void extend_capabilities(bridge::CapabilitySet& capabilities) {
    capabilities.allowed_commands["plugin:bench|echo"] = {bridge::CommandGrant{
        .scope_id = std::nullopt,
        .window_patterns = {"main"},
        .webview_patterns = {},
        .origin = bridge::OriginKind{bridge::OriginKind::Kind::local, {}},
    }};
}

Result<void> register_variant_extensions(shell::ExtensionList& extensions, shell::AppShell& shell,
                                         shell::BridgeHost&) {
    return extensions.add_initialised(std::make_unique<BenchExtension>(), shell,
                                      shell.context().config.plugins);
}

}  // namespace larkspan::app
