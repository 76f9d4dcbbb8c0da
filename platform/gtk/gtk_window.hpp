#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/glib_ptr.hpp"
#include "platform/gtk/menu_bar.hpp"
#include "platform/gtk/web_context.hpp"
#include "platform/gtk/web_view_drag.hpp"
#include "platform/port.hpp"

namespace larkspan::platform::gtk {

// One top-level GtkWindow whose content area is a WebKitWebView, with an
// optional menu bar above it. The menu shortcuts in `page_first_keys` go to the
// focused web view first and reach the menu only when the page leaves them.
class GtkShellWindow final : public Window {
  public:
    GtkShellWindow(WebContext& context, WindowSpec spec, WebViewDelegate& delegate,
                   GtkWidget* menu_bar, GtkAccelGroup* accelerators,
                   std::vector<AcceleratorKey> page_first_keys = {});
    ~GtkShellWindow() override;

    const std::string& label() const override { return label_; }
    double scale_factor() const override { return scale(); }
    void evaluate_script(std::string script) override;
    void reload() override;
    std::string document_url() const override { return document_url_; }
    void execute_editing_command(const std::string& command) override;
    void minimize() override;
    void toggle_maximize() override;
    void toggle_fullscreen() override;
    void present() override;
    void destroy() override;
    void after_pending_scripts(std::function<void()> done) override;
    void show_about(const std::string& name, const std::string& version) override;
    // Window commands.
    std::string title() const override;
    WindowGeometry geometry() const override;
    WindowStates states() const override;
    bool dark_theme() const override;
    std::optional<Monitor> current_monitor() const override;
    Result<void> set_menu(Menu menu, MenuActivation on_activate) override;
    Result<void> popup_menu(Submenu menu, std::optional<ContentPoint> at,
                            MenuActivation on_activate) override;

    WebKitWebView* web_view() const { return web_view_; }

  private:
    void build_web_view(const WindowSpec& spec);
    void connect_window_signals();
    void emit(const platform::WindowEvent& event);
    // The web view's URI: the target of a navigation as soon as it starts.
    std::string current_url() const;
    double scale() const;
    bool is_page_first(const GdkEventKey* event) const;

    GtkWindow* window() const { return GTK_WINDOW(window_.get()); }

    WebContext& context_;
    std::string label_;
    WebViewDelegate& delegate_;
    std::vector<AcceleratorKey> page_first_keys_;
    GObjectPtr<GtkWidget> window_;
    // The menu bar (owned by the widget tree) and its shortcuts; both may be null.
    GtkWidget* box_ = nullptr;
    GtkWidget* menu_bar_ = nullptr;
    GObjectPtr<GtkAccelGroup> accelerators_;
    // Owned by the window's widget tree.
    WebKitWebView* web_view_ = nullptr;
    // The URL of the document now shown, which is what posts script messages:
    // set when a document commits, not when a navigation merely starts.
    std::string document_url_;
    std::optional<std::pair<int, int>> last_size_;
    bool fullscreen_ = false;
    bool destroyed_ = false;
    std::unique_ptr<WebViewDrag> drag_;
    // The handlers that call into this object; they go before anything else.
    std::vector<SignalConnection> signals_;
};

}  // namespace larkspan::platform::gtk
