#include "platform/gtk/web_context.hpp"

#include <memory>

#include "platform/gtk/scheme_request.hpp"
#include "platform/gtk/web_view_policies.hpp"

namespace larkspan::platform::gtk {

namespace {
constexpr const char* kIpcScheme = "ipc";
constexpr const char* kAssetScheme = "kavra";
}  // namespace

WebContext::WebContext(const std::string& data_store_name) {
    std::unique_ptr<char, decltype(&g_free)> data_dir(
        g_build_filename(g_get_user_data_dir(), data_store_name.c_str(), nullptr), g_free);
    std::unique_ptr<char, decltype(&g_free)> cache_dir(
        g_build_filename(g_get_user_cache_dir(), data_store_name.c_str(), nullptr), g_free);
    auto manager = GObjectPtr<WebKitWebsiteDataManager>::adopt(webkit_website_data_manager_new(
        "base-data-directory", data_dir.get(), "base-cache-directory", cache_dir.get(), nullptr));
    context_ = GObjectPtr<WebKitWebContext>::adopt(
        webkit_web_context_new_with_website_data_manager(manager.get()));

    WebKitSecurityManager* security = webkit_web_context_get_security_manager(context_.get());
    // Secure, so that an https page may call them; "ipc" answers cross-origin fetches.
    webkit_security_manager_register_uri_scheme_as_secure(security, kIpcScheme);
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, kIpcScheme);
    webkit_security_manager_register_uri_scheme_as_secure(security, kAssetScheme);
    webkit_web_context_register_uri_scheme(context_.get(), kIpcScheme, &on_scheme_request, this,
                                           nullptr);
    webkit_web_context_register_uri_scheme(context_.get(), kAssetScheme, &on_scheme_request, this,
                                           nullptr);
    cancel_downloads(context_.get());
}

void WebContext::attach(WebKitWebView* view, SchemeHandler ipc, SchemeHandler asset) {
    handlers_[view] = Handlers{std::move(ipc), std::move(asset), {}};
}

void WebContext::detach(WebKitWebView* view) {
    handlers_.erase(view);
}

void WebContext::leave_unanswered(WebKitWebView* view, WebKitURISchemeRequest* request) {
    auto cancellable = leave_scheme_request_unanswered(request);
    auto found = handlers_.find(view);
    if (found == handlers_.end() || !cancellable) return;
    auto& unanswered = found->second.unanswered;
    // Those the engine has already released (their page let go) go first.
    std::erase_if(unanswered, [](const GObjectPtr<GCancellable>& entry) {
        return g_cancellable_is_cancelled(entry.get());
    });
    unanswered.push_back(std::move(cancellable));
    while (unanswered.size() > max_unanswered) {
        g_cancellable_cancel(unanswered.front().get());
        unanswered.pop_front();
    }
}

void WebContext::on_scheme_request(WebKitURISchemeRequest* request, gpointer self) {
    static_cast<WebContext*>(self)->dispatch(request);
}

void WebContext::dispatch(WebKitURISchemeRequest* request) {
    auto found = handlers_.find(webkit_uri_scheme_request_get_web_view(request));
    if (found == handlers_.end()) {
        finish_scheme_request(request, HttpResponse{500,
                                                    {{"Content-Type", "text/plain"}},
                                                    "failed to acquire webview reference"});
        return;
    }
    const bool is_ipc =
        std::string_view(webkit_uri_scheme_request_get_scheme(request)) == kIpcScheme;
    const SchemeHandler& handler = is_ipc ? found->second.ipc : found->second.asset;
    auto pending = GObjectPtr<WebKitURISchemeRequest>::retain(request);
    SchemeBody body{
        .read =
            [pending](std::size_t limit, std::function<void(Result<std::string>)> done) {
                read_scheme_body(pending.get(), limit, std::move(done));
            },
        .leave_unanswered =
            [this, pending] {
                leave_unanswered(webkit_uri_scheme_request_get_web_view(pending.get()),
                                 pending.get());
            },
    };
    handler(read_scheme_request(request), std::move(body), [pending](HttpResponse response) {
        finish_scheme_request(pending.get(), std::move(response));
    });
}

}  // namespace larkspan::platform::gtk
