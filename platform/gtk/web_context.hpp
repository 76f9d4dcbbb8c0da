#pragma once

#include <webkit2/webkit2.h>

#include <functional>
#include <deque>
#include <string>
#include <unordered_map>

#include "platform/glib_ptr.hpp"
#include "platform/port.hpp"

namespace larkspan::platform::gtk {

// The one web context of the process: the persistent website data store (its
// cookies in an SQLite file), spell checking in the user's languages, and the
// private schemes "ipc" and "kavra", registered once and dispatched to the
// handlers of the web view that made the request.
class WebContext {
  public:
    // How many requests of one web view are left unanswered at a time. The
    // engine keeps the body of each in this process until it is released, so
    // a page could otherwise have this process hold any number of copies of
    // one buffer; past this count the oldest is ended with a network error.
    static constexpr std::size_t max_unanswered = 8;

    explicit WebContext(const std::string& data_store_name);
    WebContext(const WebContext&) = delete;
    WebContext& operator=(const WebContext&) = delete;

    WebKitWebContext* get() const { return context_.get(); }

    void attach(WebKitWebView* view, SchemeHandler ipc, SchemeHandler asset);
    void detach(WebKitWebView* view);

    // Runs `done` once what the pages stored has reached the cookie file: each
    // page's pending cookie writes are first drawn through its web process,
    // then the network process is asked a question, which it answers only
    // after the writes before it. At most `limit_ms` later `done` runs anyway.
    void flush_storage(unsigned limit_ms, std::function<void()> done);

  private:
    struct Handlers {
        SchemeHandler ipc;
        SchemeHandler asset;
        // Requests left unanswered, oldest first (see leave_unanswered).
        std::deque<GObjectPtr<GCancellable>> unanswered;
    };
    void leave_unanswered(WebKitWebView* view, WebKitURISchemeRequest* request);
    static void on_scheme_request(WebKitURISchemeRequest* request, gpointer self);
    void dispatch(WebKitURISchemeRequest* request);

    GObjectPtr<WebKitWebsiteDataManager> data_manager_;
    GObjectPtr<WebKitWebContext> context_;
    std::unordered_map<WebKitWebView*, Handlers> handlers_;
};

}  // namespace larkspan::platform::gtk
