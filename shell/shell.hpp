#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "bridge/grant.hpp"
#include "shell/context.hpp"

namespace larkspan::shell {

class Extension;

// What extensions and the bridge see of the running shell. The backend-facing
// parts live in the implementation; this is the stable surface.
class Shell {
public:
    virtual ~Shell() = default;

    // The Application context: immutable after start-up, shared without locks,
    // except for its capability set, which is read under read_capabilities().
    virtual const Context& context() const = 0;

    // Runs `read` on the capability set with its lock held and returns a copy
    // of what it returns. Every reader of the capability set goes through
    // here. Any thread.
    template <class Read>
    auto read_capabilities(Read&& read) const {
        std::lock_guard lock(capability_lock_);
        return std::forward<Read>(read)(context().capabilities);
    }

    // Runs `task` on the main thread in a later loop turn. Any thread.
    virtual void post(std::function<void()> task) = 0;

    // Runs `task` on the worker pool (one worker per processor). Any thread.
    virtual void spawn(std::function<void()> task) = 0;

    // The global scope of an extension ("opener"), empty lists when it has none.
    virtual bridge::ScopeLists global_scope(std::string_view extension) const = 0;

    // The first registered extension with this name, or null.
    virtual Extension* find_extension(std::string_view name) = 0;

  private:
    mutable std::mutex capability_lock_;
};

}  // namespace larkspan::shell
