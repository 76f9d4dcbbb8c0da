#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.hpp"
#include "bridge/capability_set.hpp"
#include "bridge/grant.hpp"
#include "opener/scope_entry.hpp"
#include "opener/scope_path.hpp"

namespace larkspan::opener {

// The entries one command call is checked against, built afresh for each call.
struct CallScope {
    std::vector<Entry> allowed;
    std::vector<Entry> denied;
};

// The raw scope values of a call: those of the grants' command scopes, in
// grant order, followed by the extension's global scope.
bridge::ScopeLists collect_scope_values(const std::vector<bridge::CommandGrant>& grants,
                                        const bridge::CapabilitySet& capabilities,
                                        const bridge::ScopeLists& global_scope);

// Reads every value into an entry; the first that does not read fails the
// call with "error deserializing scope: {}".
Result<CallScope> read_call_scope(const bridge::ScopeLists& values,
                                  const BaseDirectoryResolver& resolver);

// open_url's rule: refused when a denied entry matches, allowed when an
// allowed one does.
bool url_allowed(const CallScope& scope, std::string_view url,
                 const std::optional<std::string>& with);

}  // namespace larkspan::opener
