/*
 * Keeps the shell's extensions in a vector guarded by one mutex, one entry per name, each with a
 * flag recording whether its set-up step has run. Registering removes any older entry of the same
 * name and appends, so a re-registered name moves to the end of the order. Set-up (initialise)
 * runs with the mutex released: initialise_all collects the pending entries under the lock and
 * sets them up afterwards, and add_initialised sets up before it locks.
 */
#include "shell/extension_list.hpp"

#include <algorithm>

#include <fmt/format.h>

namespace larkspan::shell {

namespace {
// Drops every entry whose extension has this name; since both registration paths call it before
// appending, it removes at most one.
void remove_named(auto& entries, std::string_view name) {
    std::erase_if(entries, [&](const auto& entry) { return entry.extension->name() == name; });
}
}  // namespace

void ExtensionList::add(std::unique_ptr<Extension> extension) {
    std::lock_guard lock(mutex_);
    remove_named(entries_, extension->name());
    entries_.push_back(Entry{std::move(extension), false});
}

Result<void> ExtensionList::initialise(Entry& entry, Shell& shell,
                                       const boost::json::object& settings) {
    if (entry.initialised) return {};
    // The flag is set before setup runs, so an extension whose set-up failed is not retried by a
    // later initialise_all.
    entry.initialised = true;
    // Each extension receives the settings member under its own name, or a JSON null when the
    // object has no such member.
    const auto* own = settings.if_contains(entry.extension->name());
    auto done = entry.extension->setup(shell, own ? *own : boost::json::value(nullptr));
    if (!done) {
        return fail(fmt::format("failed to initialize plugin `{}`: {}", entry.extension->name(),
                                done.error().message));
    }
    return {};
}

// Set-up steps run without the lock held, so that they may look up other extensions.
Result<void> ExtensionList::add_initialised(std::unique_ptr<Extension> extension, Shell& shell,
                                            const boost::json::object& settings) {
    Entry entry{std::move(extension), false};
    if (auto done = initialise(entry, shell, settings); !done) return done;
    std::lock_guard lock(mutex_);
    remove_named(entries_, entry.extension->name());
    entries_.push_back(std::move(entry));
    return {};
}

Result<void> ExtensionList::initialise_all(Shell& shell, const boost::json::object& settings) {
    std::vector<Entry*> pending;
    {
        std::lock_guard lock(mutex_);
        for (Entry& entry : entries_) {
            if (!entry.initialised) pending.push_back(&entry);
        }
    }
    for (Entry* entry : pending) {
        if (auto done = initialise(*entry, shell, settings); !done) return done;
    }
    return {};
}

Extension* ExtensionList::find(std::string_view name) const {
    std::lock_guard lock(mutex_);
    for (const Entry& entry : entries_) {
        if (entry.extension->name() == name) return entry.extension.get();
    }
    return nullptr;
}

std::vector<std::string_view> ExtensionList::names() const {
    std::lock_guard lock(mutex_);
    std::vector<std::string_view> out;
    for (const Entry& entry : entries_) out.push_back(entry.extension->name());
    return out;
}

}  // namespace larkspan::shell
