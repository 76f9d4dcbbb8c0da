#include "shell/event_bus.hpp"

#include <algorithm>

namespace larkspan::shell {

std::uint32_t EventBus::listen(std::string event, std::string window_label,
                               std::string webview_label) {
    std::lock_guard lock(mutex_);
    const std::uint32_t id = next_id_++;
    listeners_.push_back({id, std::move(event), std::move(window_label), std::move(webview_label)});
    return id;
}

void EventBus::unlisten(const std::string& event, std::uint32_t id) {
    std::lock_guard lock(mutex_);
    std::erase_if(listeners_, [&](const Listener& l) { return l.id == id && l.event == event; });
}

void EventBus::forget_webview(const std::string& webview_label) {
    std::lock_guard lock(mutex_);
    std::erase_if(listeners_, [&](const Listener& l) { return l.webview_label == webview_label; });
}

std::vector<std::uint32_t> EventBus::listeners(const std::string& webview_label,
                                               const std::string& event) const {
    std::lock_guard lock(mutex_);
    std::vector<std::uint32_t> ids;
    for (const Listener& l : listeners_) {
        if (l.webview_label == webview_label && l.event == event) ids.push_back(l.id);
    }
    return ids;
}

bool EventBus::window_listens(const std::string& window_label, const std::string& event) const {
    std::lock_guard lock(mutex_);
    return std::ranges::any_of(listeners_, [&](const Listener& l) {
        return l.window_label == window_label && l.event == event;
    });
}

}  // namespace larkspan::shell
