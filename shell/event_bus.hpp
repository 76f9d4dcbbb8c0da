#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace larkspan::shell {

// Page listeners for named events, per web view. A listener lives until the
// page removes it or its document goes away. UI thread only.
class EventBus {
  public:
    struct Listener {
        std::uint32_t id;
        std::string event;
        std::string window_label;
        std::string webview_label;
        // The URL of the page that listens; its events run only in a page of
        // the same origin.
        std::string page_url;
    };

    // The listeners of one web view for an event that live in pages of one
    // origin, in registration order.
    struct Group {
        std::string page_url;  // of the first of them
        std::vector<std::uint32_t> ids;
    };

    std::uint32_t listen(std::string event, std::string window_label, std::string webview_label,
                         std::string page_url = {});
    void unlisten(const std::string& event, std::uint32_t id);
    // A new document replaced the web view's page.
    void forget_webview(const std::string& webview_label);

    // Listener ids of one web view for an event, in registration order.
    std::vector<std::uint32_t> listeners(const std::string& webview_label,
                                         const std::string& event) const;
    // The same, grouped by the origin of the listening page.
    std::vector<Group> listener_groups(const std::string& webview_label,
                                       const std::string& event) const;
    bool window_listens(const std::string& window_label, const std::string& event) const;

  private:
    std::uint32_t next_id_ = 1;
    std::vector<Listener> listeners_;
};

}  // namespace larkspan::shell
