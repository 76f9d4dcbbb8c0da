#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>

namespace larkspan::shell {

// Things pages created (menus, images), held under numeric handles until the
// page closes them or the shell clears the table at exit.
class ResourceTable {
public:
    std::uint32_t add(std::shared_ptr<void> resource) {
        std::lock_guard lock(mutex_);
        const std::uint32_t rid = next_++;
        entries_.emplace(rid, std::move(resource));
        return rid;
    }
    bool close(std::uint32_t rid) {
        std::lock_guard lock(mutex_);
        return entries_.erase(rid) > 0;
    }
    std::shared_ptr<void> get(std::uint32_t rid) const {
        std::lock_guard lock(mutex_);
        auto found = entries_.find(rid);
        return found == entries_.end() ? nullptr : found->second;
    }
    void clear() {
        std::lock_guard lock(mutex_);
        entries_.clear();
    }
    std::size_t size() const {
        std::lock_guard lock(mutex_);
        return entries_.size();
    }

private:
    mutable std::mutex mutex_;
    std::uint32_t next_ = 1;
    std::map<std::uint32_t, std::shared_ptr<void>> entries_;
};

}  // namespace larkspan::shell
