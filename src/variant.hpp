#pragma once

#include "base/error.hpp"
#include "bridge/capability_set.hpp"

namespace larkspan::shell {
class AppShell;
class BridgeHost;
class ExtensionList;
}  // namespace larkspan::shell

// Hooks through which a build variant adds to the application. Each executable
// links exactly one definition: the product's (src/variants/product.cpp) adds
// nothing; a test build may add commands and grant them.
namespace larkspan::app {

// Called once with the freshly built capability set, before the shell takes
// the Application context; the set is immutable afterwards.
void extend_capabilities(bridge::CapabilitySet& capabilities);

// Called once after the built-in extensions are registered and before any
// set-up step runs. A failure ends start-up with status 101.
Result<void> register_variant_extensions(shell::ExtensionList& extensions, shell::AppShell& shell,
                                         shell::BridgeHost& bridge);

}  // namespace larkspan::app
