#pragma once

#include <memory>
#include <mutex>
#include <string_view>
#include <vector>

#include <boost/json/object.hpp>

#include "shell/extension.hpp"

namespace larkspan::shell {

// The shell's extensions in registration order, unique by name. Registration
// and initialisation take one lock.
class ExtensionList {
  public:
    // Removes any extension of the same name, then appends.
    void add(std::unique_ptr<Extension> extension);

    // Runs the extension's set-up step (once) and then appends it.
    Result<void> add_initialised(std::unique_ptr<Extension> extension, Shell& shell,
                                 const boost::json::object& settings);

    // Runs every set-up step that has not run yet, in list order.
    Result<void> initialise_all(Shell& shell, const boost::json::object& settings);

    Extension* find(std::string_view name) const;
    std::vector<std::string_view> names() const;

    // Calls `visit` for each extension in order, without the lock held.
    template <class F>
    void for_each(F&& visit) const {
        std::vector<Extension*> snapshot;
        {
            std::lock_guard lock(mutex_);
            for (const auto& entry : entries_) snapshot.push_back(entry.extension.get());
        }
        for (Extension* extension : snapshot) visit(*extension);
    }

  private:
    struct Entry {
        std::unique_ptr<Extension> extension;
        bool initialised = false;
    };
    static Result<void> initialise(Entry& entry, Shell& shell, const boost::json::object& settings);

    mutable std::mutex mutex_;
    std::vector<Entry> entries_;
};

}  // namespace larkspan::shell
