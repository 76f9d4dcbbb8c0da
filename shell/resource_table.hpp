#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>

#include "base/ui_thread.hpp"

namespace larkspan::shell {

// Things pages created (menus, images), held under numeric handles until the
// page closes them or the shell clears the table at exit. UI thread only.
class ResourceTable {
  public:
    std::uint32_t add(std::shared_ptr<void> resource) {
        LARKSPAN_ASSERT_UI_THREAD();
        const std::uint32_t rid = next_++;
        entries_.emplace(rid, std::move(resource));
        return rid;
    }
    bool close(std::uint32_t rid) {
        LARKSPAN_ASSERT_UI_THREAD();
        return entries_.erase(rid) > 0;
    }
    std::shared_ptr<void> get(std::uint32_t rid) const {
        LARKSPAN_ASSERT_UI_THREAD();
        auto found = entries_.find(rid);
        return found == entries_.end() ? nullptr : found->second;
    }
    void clear() {
        LARKSPAN_ASSERT_UI_THREAD();
        entries_.clear();
    }
    std::size_t size() const {
        LARKSPAN_ASSERT_UI_THREAD();
        return entries_.size();
    }

  private:
    std::uint32_t next_ = 1;
    std::map<std::uint32_t, std::shared_ptr<void>> entries_;
};

}  // namespace larkspan::shell
