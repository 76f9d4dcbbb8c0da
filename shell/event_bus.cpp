/*
 * Keeps page listeners for named events in registration order, with ids handed out from 1 upward.
 * listen adds one, unlisten and forget_webview remove them, and listeners, listener_groups and
 * window_listens answer queries by linear scans.
 */
#include "shell/event_bus.hpp"

#include <algorithm>

#include "base/origin.hpp"
#include "base/ui_thread.hpp"

namespace larkspan::shell {

std::uint32_t EventBus::listen(std::string event, std::string window_label,
                               std::string webview_label, std::string page_url) {
    LARKSPAN_ASSERT_UI_THREAD();
    // Ids are never reused, so a stale id removes nothing.
    const std::uint32_t id = next_id_++;
    listeners_.push_back({id, std::move(event), std::move(window_label), std::move(webview_label),
                          std::move(page_url)});
    return id;
}

std::vector<EventBus::Group> EventBus::listener_groups(const std::string& webview_label,
                                                       const std::string& event) const {
    LARKSPAN_ASSERT_UI_THREAD();
    std::vector<Group> groups;
    std::vector<std::string> origins;
    for (const Listener& l : listeners_) {
        if (l.webview_label != webview_label || l.event != event) continue;
        const std::string origin = Origin::of(l.page_url).serialise();
        const auto found = std::ranges::find(origins, origin);
        if (found == origins.end()) {
            origins.push_back(origin);
            groups.push_back({l.page_url, {l.id}});
        } else {
            groups[static_cast<std::size_t>(found - origins.begin())].ids.push_back(l.id);
        }
    }
    return groups;
}

void EventBus::unlisten(const std::string& event, std::uint32_t id) {
    LARKSPAN_ASSERT_UI_THREAD();
    // Both the id and the event must match; an id given with another event name removes nothing.
    std::erase_if(listeners_, [&](const Listener& l) { return l.id == id && l.event == event; });
}

void EventBus::forget_webview(const std::string& webview_label) {
    LARKSPAN_ASSERT_UI_THREAD();
    std::erase_if(listeners_, [&](const Listener& l) { return l.webview_label == webview_label; });
}

std::vector<std::uint32_t> EventBus::listeners(const std::string& webview_label,
                                               const std::string& event) const {
    LARKSPAN_ASSERT_UI_THREAD();
    std::vector<std::uint32_t> ids;
    for (const Listener& l : listeners_) {
        if (l.webview_label == webview_label && l.event == event) ids.push_back(l.id);
    }
    return ids;
}

bool EventBus::window_listens(const std::string& window_label, const std::string& event) const {
    LARKSPAN_ASSERT_UI_THREAD();
    // Matches on the window label, not the web view label that the other queries use.
    return std::ranges::any_of(listeners_, [&](const Listener& l) {
        return l.window_label == window_label && l.event == event;
    });
}

}  // namespace larkspan::shell
