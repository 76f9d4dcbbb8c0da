/*
 * Builds the process's single web context over a persistent data store and sends each
 * private-scheme request to the delegate attached for the view that made it. The constructor
 * registers the schemes and the download cancelling. attach and detach keep the view map that
 * dispatch consults, so a request from a view not in the map is answered at once with a 500.
 * dispatch hands the delegate a SchemeBody and a finishing callback, each holding its own
 * reference to the request, so they can run after dispatch returns. flush_storage counts the
 * pages' answers in a heap-allocated StorageFlush, which deletes itself once the timer and every
 * pending callback have released it.
 */
#include "platform/gtk/web_context.hpp"

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

#include "platform/gtk/scheme_request.hpp"
#include "platform/gtk/web_view_policies.hpp"
#include "webview/spelling.hpp"

namespace larkspan::platform::gtk {

namespace {
// In the identifier's data folder, beside the engine's own storage folders.
constexpr const char* cookie_file_name = "cookies.sqlite";

// Turns the process's locale names into spelling languages. The list handed to the engine is
// null-terminated and points into `languages`, which outlives the call. With no languages,
// checking is still switched on, but the engine's own language list is left as it is.
void enable_spell_checking(WebKitWebContext* context) {
    std::vector<std::string> names;
    for (const char* const* name = g_get_language_names(); *name; ++name) names.emplace_back(*name);
    const std::vector<std::string> languages = webview::spelling_languages(names);
    std::vector<const char*> list;
    for (const auto& language : languages) list.push_back(language.c_str());
    list.push_back(nullptr);
    webkit_web_context_set_spell_checking_enabled(context, TRUE);
    if (!languages.empty()) webkit_web_context_set_spell_checking_languages(context, list.data());
}

// One flush: `done` runs once, from the last answer or from the timer.
struct StorageFlush {
    // Cleared by the first finish, so a later finish from the timer or from the fetch answer runs
    // nothing.
    std::function<void()> done;
    GObjectPtr<WebKitWebsiteDataManager> manager;
    // Source id of the limit timer while it is scheduled. The timer holds one of the refs, given
    // up either by finish when it removes the source or by the timer's own callback.
    guint timer = 0;
    // The attached pages plus one held by flush_storage itself, so the fetch is sent only after
    // every page's script has been started; with no pages, flush_storage's own call sends it at
    // once.
    int pages_left = 0;
    // One each for flush_storage, the timer, every evaluating page and the fetch; the last release
    // deletes the object.
    int refs = 1;

    // Callers hold a reference, so this never drops the last one.
    void finish() {
        // Removing the source keeps the timer's callback from ever running, so the timer's
        // reference is dropped here instead.
        if (timer) {
            g_source_remove(timer);
            timer = 0;
            --refs;
        }
        // Taken out before the call, so `done` cannot run twice, even if it leads to another
        // finish.
        if (auto call = std::exchange(done, nullptr)) call();
    }
    void release() {
        if (--refs > 0) return;
        delete this;
    }
    void ask_network_process() {
        ++refs;
        // The extra ref keeps the object alive until the answer comes, even after the timer has
        // already finished the flush.
        webkit_website_data_manager_fetch(
            manager.get(), WEBKIT_WEBSITE_DATA_COOKIES, nullptr,
            [](GObject* source, GAsyncResult* result, gpointer data) {
                // The records and any error are thrown away: a failed fetch finishes the flush
                // just as an answer does.
                GList* records = webkit_website_data_manager_fetch_finish(
                    WEBKIT_WEBSITE_DATA_MANAGER(source), result, nullptr);
                g_list_free_full(records,
                                 reinterpret_cast<GDestroyNotify>(webkit_website_data_unref));
                auto* self = static_cast<StorageFlush*>(data);
                self->finish();
                self->release();
            },
            this);
    }
    void page_answered() {
        // Only the last answer sends the fetch. For example, with two views pages_left starts at 3
        // and reaches 0 after both scripts and flush_storage's own call.
        if (--pages_left == 0) ask_network_process();
    }
};

// Reading document.cookie is a synchronous call from the web process to the
// network process, answered after the cookie writes that the page sent
// before it on the same connection.
constexpr const char* draw_cookies = "try { void document.cookie } catch (e) {}";
}  // namespace

WebContext::WebContext(const std::string& data_store_name, std::vector<SchemeSpec> schemes)
    : schemes_(std::move(schemes)) {
    // Data and cache folders are named after `data_store_name` under the user's data and cache
    // directories.
    const GMemoryPtr<char> data_dir(
        g_build_filename(g_get_user_data_dir(), data_store_name.c_str(), nullptr));
    const GMemoryPtr<char> cache_dir(
        g_build_filename(g_get_user_cache_dir(), data_store_name.c_str(), nullptr));
    data_manager_ = GObjectPtr<WebKitWebsiteDataManager>::adopt(webkit_website_data_manager_new(
        "base-data-directory", data_dir.get(), "base-cache-directory", cache_dir.get(), nullptr));
    // The engine keeps cookies in memory unless given a file: without this the
    // service's sign-in would be gone at every start.
    const GMemoryPtr<char> cookie_file(g_build_filename(data_dir.get(), cookie_file_name, nullptr));
    // The folder is created before the cookie file is set in it; mode 0700 limits it to the user.
    g_mkdir_with_parents(data_dir.get(), 0700);
    webkit_cookie_manager_set_persistent_storage(
        webkit_website_data_manager_get_cookie_manager(data_manager_.get()), cookie_file.get(),
        WEBKIT_COOKIE_PERSISTENT_STORAGE_SQLITE);
    // Built on this data manager, so the context's pages use the persistent store and the cookie
    // file set above.
    context_ = GObjectPtr<WebKitWebContext>::adopt(
        webkit_web_context_new_with_website_data_manager(data_manager_.get()));
    enable_spell_checking(context_.get());

    WebKitSecurityManager* security = webkit_web_context_get_security_manager(context_.get());
    for (const SchemeSpec& scheme : schemes_) {
        const char* name = scheme.name.c_str();
        if (scheme.secure) webkit_security_manager_register_uri_scheme_as_secure(security, name);
        if (scheme.cors_enabled) {
            webkit_security_manager_register_uri_scheme_as_cors_enabled(security, name);
        }
        // The context keeps a bare pointer to this object with no destroy notify, so the
        // WebContext must outlive every request of these schemes.
        webkit_web_context_register_uri_scheme(context_.get(), name, &on_scheme_request, this,
                                               nullptr);
    }
    // Installs the download-started handler that cancels every download.
    cancel_downloads(context_.get());
}

void WebContext::attach(WebKitWebView* view, std::string label, WebViewDelegate& delegate) {
    // Attaching a view again replaces its label and delegate and drops its unanswered list,
    // releasing those cancellables without cancelling them.
    views_[view] = Attached{std::move(label), &delegate, {}};
}

void WebContext::detach(WebKitWebView* view) {
    // The view's unanswered cancellables are released, not cancelled.
    views_.erase(view);
}

void WebContext::flush_storage(unsigned limit_ms, std::function<void()> done) {
    // Starts with refs at 2, flush_storage's and the timer's, and gains one per page. The release
    // at the end leaves the object alive only as long as its callbacks.
    auto* flush = new StorageFlush{std::move(done), data_manager_};
    ++flush->refs;
    flush->timer = g_timeout_add(
        limit_ms,
        [](gpointer data) -> gboolean {
            auto* self = static_cast<StorageFlush*>(data);
            self->timer = 0;
            self->finish();
            self->release();  // the timer's reference
            return G_SOURCE_REMOVE;
        },
        flush);
    // The extra count is answered by flush_storage's own page_answered below, after every page's
    // evaluation has been started.
    flush->pages_left = static_cast<int>(views_.size()) + 1;
    for (const auto& [view, attached] : views_) {
        ++flush->refs;
        // The script's result and any error are ignored; only its completion counts.
        webkit_web_view_evaluate_javascript(
            view, draw_cookies, -1, nullptr, nullptr, nullptr,
            [](GObject*, GAsyncResult*, gpointer data) {
                auto* self = static_cast<StorageFlush*>(data);
                self->page_answered();
                self->release();
            },
            flush);
    }
    flush->page_answered();
    flush->release();
}

void WebContext::leave_unanswered(WebKitWebView* view, WebKitURISchemeRequest* request) {
    // The request is left unanswered in the engine even when the view is not attached or no
    // cancellable comes back; only the cap is then not applied.
    auto cancellable = leave_scheme_request_unanswered(request);
    auto found = views_.find(view);
    if (found == views_.end() || !cancellable) return;
    auto& unanswered = found->second.unanswered;
    // Those the engine has already released (their page let go) go first.
    std::erase_if(unanswered, [](const GObjectPtr<GCancellable>& entry) {
        return g_cancellable_is_cancelled(entry.get());
    });
    unanswered.push_back(std::move(cancellable));
    // Past max_unanswered the oldest is cancelled, which ends it with a network error. For
    // example, a ninth pending request of a view cancels its first.
    while (unanswered.size() > max_unanswered) {
        g_cancellable_cancel(unanswered.front().get());
        unanswered.pop_front();
    }
}

void WebContext::on_scheme_request(WebKitURISchemeRequest* request, gpointer self) {
    static_cast<WebContext*>(self)->dispatch(request);
}

void WebContext::dispatch(WebKitURISchemeRequest* request) {
    // Views are found by pointer. A view the map does not hold gets a plain-text 500, and no
    // delegate is called.
    auto found = views_.find(webkit_uri_scheme_request_get_web_view(request));
    if (found == views_.end()) {
        finish_scheme_request(request, HttpResponse{500,
                                                    {{"Content-Type", "text/plain"}},
                                                    "failed to acquire webview reference"});
        return;
    }
    std::string scheme = webkit_uri_scheme_request_get_scheme(request);
    // A scheme missing from schemes_ gets no body reader, just like a scheme whose spec does not
    // read bodies.
    const auto spec = std::ranges::find(schemes_, scheme, &SchemeSpec::name);
    // This retained reference keeps the request alive in each callback below, since any of them
    // may run after dispatch returns.
    auto pending = GObjectPtr<WebKitURISchemeRequest>::retain(request);
    SchemeBody body;
    // Opening a body the page made from a Blob or a File crashes the engine:
    // only a scheme whose handler reads bodies gets to.
    if (spec != schemes_.end() && spec->reads_bodies) {
        body.read = [pending](std::size_t limit, std::function<void(Result<std::string>)> done) {
            read_scheme_body(pending.get(), limit, std::move(done));
        };
    }
    // Captures this, so the WebContext must outlive the callback. The view is looked up again when
    // the callback runs; a view detached by then leaves the request unanswered without the cap.
    body.leave_unanswered = [this, pending] {
        leave_unanswered(webkit_uri_scheme_request_get_web_view(pending.get()), pending.get());
    };
    // Copied: the delegate may close the window, and so detach the view.
    const std::string label = found->second.label;
    WebViewDelegate* delegate = found->second.delegate;
    // The method, URI and headers are read now, and the body only through body.read. The reply
    // callback may run later, and the request is finished whenever it does.
    delegate->on_scheme_request(label, scheme, read_scheme_request(request), std::move(body),
                                [pending](HttpResponse response) {
                                    finish_scheme_request(pending.get(), std::move(response));
                                });
}

}  // namespace larkspan::platform::gtk
