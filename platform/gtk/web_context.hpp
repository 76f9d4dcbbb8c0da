#pragma once

#include <webkit2/webkit2.h>

#include <deque>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/glib_ptr.hpp"
#include "platform/port.hpp"

namespace larkspan::platform::gtk {

// The one web context of the process: the persistent website data store (its
// cookies in an SQLite file), spell checking in the user's languages, and the
// private schemes the shell names, registered once; their requests go to the
// delegate of the web view that made them.
class WebContext {
  public:
    // How many requests of one web view are left unanswered at a time. The
    // engine keeps the body of each in this process until it is released, so
    // a page could otherwise have this process hold any number of copies of
    // one buffer; past this count the oldest is ended with a network error.
    static constexpr std::size_t max_unanswered = 8;

    WebContext(const std::string& data_store_name, std::vector<SchemeSpec> schemes);
    WebContext(const WebContext&) = delete;
    WebContext& operator=(const WebContext&) = delete;

    WebKitWebContext* get() const { return context_.get(); }

    const std::vector<SchemeSpec>& schemes() const { return schemes_; }

    // Requests of `view` go to `delegate` with the window's label.
    void attach(WebKitWebView* view, std::string label, WebViewDelegate& delegate);
    void detach(WebKitWebView* view);

    // Runs `done` once what the pages stored has reached the cookie file: each
    // page's pending cookie writes are first drawn through its web process,
    // then the network process is asked a question, which it answers only
    // after the writes before it. At most `limit_ms` later `done` runs anyway.
    void flush_storage(unsigned limit_ms, std::function<void()> done);

  private:
    struct Attached {
        std::string label;
        WebViewDelegate* delegate = nullptr;
        // Requests left unanswered, oldest first (see leave_unanswered).
        std::deque<GObjectPtr<GCancellable>> unanswered;
    };
    void leave_unanswered(WebKitWebView* view, WebKitURISchemeRequest* request);
    static void on_scheme_request(WebKitURISchemeRequest* request, gpointer self);
    void dispatch(WebKitURISchemeRequest* request);

    GObjectPtr<WebKitWebsiteDataManager> data_manager_;
    GObjectPtr<WebKitWebContext> context_;
    std::vector<SchemeSpec> schemes_;
    std::unordered_map<WebKitWebView*, Attached> views_;
};

}  // namespace larkspan::platform::gtk
