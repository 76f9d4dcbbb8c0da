// The product variant: nothing beyond the built-in commands and grants.
#include "src/variant.hpp"

namespace larkspan::app {

void extend_capabilities(bridge::CapabilitySet&) {}

Result<void> register_variant_extensions(shell::ExtensionList&, shell::AppShell&,
                                         shell::BridgeHost&) {
    return {};
}

}  // namespace larkspan::app
