/*
 * Takes over a web view's GTK drag signals and feeds each step to a DragTracker. carry_out turns
 * the tracker's answer into emitted window events, a request for the dragged URI list, and the
 * finishing of a drop. Motion and drop are answered from their handlers, while paths arrive later
 * through drag-data-received, after carry_out has asked for them. A leave is held back until an
 * idle callback: a motion or drop of the same drag in that turn withdraws it, and a step of
 * another drag reports it at once. All of this shares one State, owned by the WebViewDrag and
 * passed to every handler.
 */
#include "platform/gtk/web_view_drag.hpp"

#include <optional>
#include <string_view>
#include <vector>

#include "platform/glib_ptr.hpp"

#include "webview/drag_tracker.hpp"

namespace larkspan::platform::gtk {

struct WebViewDrag::State {
    WebKitWebView* view = nullptr;
    std::function<void(const platform::WindowEvent&)> emit;
    webview::DragTracker tracker;
    // Holds only text/uri-list, added by the constructor, and is used to tell whether a drag
    // offers file paths; it is freed by the destructor.
    GtkTargetList* file_targets = gtk_target_list_new(nullptr, 0);
    // GTK sends a leave right before every drop; a leave is reported only when
    // no drop follows in the same turn of the loop.
    std::optional<webview::DragTracker::DragId> leaving;
    guint leave_source = 0;

    // Declared last, so the handlers go before anything they use.
    std::vector<SignalConnection> signals;

    ~State() {
        // Disconnecting first means no handler can run on a half-destroyed State. Removing the
        // idle source keeps it from reading a freed one.
        signals.clear();
        if (leave_source) g_source_remove(leave_source);
        gtk_target_list_unref(file_targets);
    }
};

namespace {

using DragHandling = WebViewDrag::State;

constexpr const char* uri_list = "text/uri-list";

webview::DragTracker::DragId drag_id(GdkDragContext* context) {
    // The context pointer serves as the drag's identity for the tracker, so every step of one GTK
    // drag shares an id.
    return reinterpret_cast<webview::DragTracker::DragId>(context);
}

void carry_out(DragHandling* self, GdkDragContext* context, guint time,
               const webview::DragSteps& steps) {
    for (const auto& event : steps.events) self->emit(event);
    // Asking for text/uri-list makes GTK deliver the paths later through drag-data-received.
    if (steps.request_paths) {
        gtk_drag_get_data(GTK_WIDGET(self->view), context, gdk_atom_intern_static_string(uri_list),
                          time);
    }
    // Reports the drop as a success without asking the source to delete its data.
    if (steps.finish_drop) gtk_drag_finish(context, TRUE, FALSE, time);
}

// Reports a pending leave now; a step of the same drag withdraws it instead.
void settle_leave(DragHandling* self, GdkDragContext* current) {
    // With a null `current`, as on_leave passes, any pending leave is reported. A pending leave of
    // the same drag is dropped silently, since the pointer is still over the view.
    if (!self->leaving) return;
    const auto left = *std::exchange(self->leaving, std::nullopt);
    g_source_remove(std::exchange(self->leave_source, 0));
    if (left != drag_id(current)) carry_out(self, nullptr, 0, self->tracker.leave(left));
}

bool offers_paths(DragHandling* self, GtkWidget* widget, GdkDragContext* context) {
    return gtk_drag_dest_find_target(widget, context, self->file_targets) != GDK_NONE;
}

webview::DragPoint point(int x, int y) {
    return {double(x), double(y)};
}

gboolean on_motion(GtkWidget* widget, GdkDragContext* context, int x, int y, guint time,
                   DragHandling* self) {
    settle_leave(self, context);
    // Every motion is accepted as a copy, whatever the tracker answers.
    gdk_drag_status(context, GDK_ACTION_COPY, time);
    carry_out(self, context, time,
              self->tracker.motion(drag_id(context), offers_paths(self, widget, context),
                                   point(x, y), gtk_widget_get_scale_factor(widget)));
    // TRUE claims the motion, so the web view's own handler does not run.
    return TRUE;
}

gboolean on_drop(GtkWidget* widget, GdkDragContext* context, int x, int y, guint time,
                 DragHandling* self) {
    settle_leave(self, context);
    carry_out(self, context, time,
              self->tracker.drop(drag_id(context), offers_paths(self, widget, context), point(x, y),
                                 gtk_widget_get_scale_factor(widget)));
    return TRUE;
}

void on_data_received(GtkWidget* widget, GdkDragContext* context, int, int, GtkSelectionData* data,
                      guint, guint time, DragHandling* self) {
    // Stopping the emission keeps the web view's own handler from getting the data.
    g_signal_stop_emission_by_name(widget, "drag-data-received");
    std::vector<std::string> paths;
    const int length = gtk_selection_data_get_length(data);
    // A selection with no data, whose length is zero or negative, is reported as an empty path
    // list.
    if (length > 0) {
        paths = webview::paths_from_uri_list(
            std::string_view(reinterpret_cast<const char*>(gtk_selection_data_get_data(data)),
                             static_cast<std::size_t>(length)));
    }
    carry_out(self, context, time,
              self->tracker.paths_received(drag_id(context), std::move(paths)));
}

void on_leave(GtkWidget* widget, GdkDragContext* context, guint, DragHandling* self) {
    g_signal_stop_emission_by_name(widget, "drag-leave");
    // A leave still pending from an earlier drag is reported before this one takes its place.
    settle_leave(self, nullptr);
    self->leaving = drag_id(context);
    // Runs after any drop that GTK delivers in the same loop turn; such a drop removes this source
    // through settle_leave first.
    self->leave_source = g_idle_add(
        [](gpointer data) -> gboolean {
            auto* self = static_cast<DragHandling*>(data);
            self->leave_source = 0;
            const auto left = *std::exchange(self->leaving, std::nullopt);
            carry_out(self, nullptr, 0, self->tracker.leave(left));
            return G_SOURCE_REMOVE;
        },
        self);
}

}  // namespace

WebViewDrag::WebViewDrag(WebKitWebView* view,
                         std::function<void(const platform::WindowEvent&)> emit)
    : state_(std::make_unique<State>()) {
    DragHandling* self = state_.get();
    self->view = view;
    self->emit = std::move(emit);
    gtk_target_list_add(self->file_targets, gdk_atom_intern_static_string(uri_list), 0, 0);
    // Connected handlers run before the web view's own: returning TRUE from the
    // boolean signals and stopping the others keeps them from running.
    self->signals.push_back(connect(view, "drag-motion", &on_motion, self));
    self->signals.push_back(connect(view, "drag-drop", &on_drop, self));
    self->signals.push_back(connect(view, "drag-data-received", &on_data_received, self));
    self->signals.push_back(connect(view, "drag-leave", &on_leave, self));
}

WebViewDrag::~WebViewDrag() = default;

}  // namespace larkspan::platform::gtk
