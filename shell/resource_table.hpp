#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <typeindex>
#include <typeinfo>

#include "base/ui_thread.hpp"

namespace larkspan::shell {

// Things pages created (menus, images), held under numeric handles until the
// page closes them or the shell clears the table at exit. UI thread only.
class ResourceTable {
  public:
    // Keeps `resource` with its type, for get_as.
    template <class T>
    std::uint32_t add(std::shared_ptr<T> resource) {
        LARKSPAN_ASSERT_UI_THREAD();
        const std::uint32_t rid = next_++;
        entries_.emplace(rid, Entry{std::move(resource), typeid(T)});
        return rid;
    }
    std::uint32_t add(std::shared_ptr<void> resource) { return add<void>(std::move(resource)); }
    bool close(std::uint32_t rid) {
        LARKSPAN_ASSERT_UI_THREAD();
        return entries_.erase(rid) > 0;
    }
    std::shared_ptr<void> get(std::uint32_t rid) const {
        LARKSPAN_ASSERT_UI_THREAD();
        auto found = entries_.find(rid);
        return found == entries_.end() ? nullptr : found->second.object;
    }
    // The resource under `rid` when it was added as a T, otherwise null: a
    // page cannot pass one kind of resource off as another.
    template <class T>
    std::shared_ptr<T> get_as(std::uint32_t rid) const {
        LARKSPAN_ASSERT_UI_THREAD();
        auto found = entries_.find(rid);
        if (found == entries_.end() || found->second.type != typeid(T)) return nullptr;
        return std::static_pointer_cast<T>(found->second.object);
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
    struct Entry {
        std::shared_ptr<void> object;
        std::type_index type;
    };
    std::uint32_t next_ = 1;
    std::map<std::uint32_t, Entry> entries_;
};

}  // namespace larkspan::shell
