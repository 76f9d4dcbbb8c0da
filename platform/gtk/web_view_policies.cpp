/*
 * Connects a web view's signals to the webview module's policies and carries out their answers for
 * navigations, new windows, responses, capture permissions, script dialogs, file choosers and
 * downloads. Each handler turns the engine's object into the plain values a policy takes, then
 * turns the answer back into engine calls, returning TRUE where the engine's default must not run.
 * Only the capture policy needs per-view state: a PolicyState attached to the view, holding the
 * service origin and the URL that load-changed last saw committed. install_request_policies
 * connects the view's handlers, and cancel_downloads connects the context's.
 */
#include "platform/gtk/web_view_policies.hpp"

#include <memory>
#include <vector>

#include "platform/glib_ptr.hpp"

#include "webview/capture_policy.hpp"
#include "webview/dialog_policy.hpp"
#include "webview/request_policy.hpp"

namespace larkspan::platform::gtk {

namespace {

// Per web view: what the capture policy needs to know about it.
struct PolicyState {
    std::string service_origin;
    // The URL of the document the view shows. Capture requests come from it,
    // whereas webkit_web_view_get_uri() already names a page that is still loading.
    std::string committed_url;
};

// Key under which the view owns its PolicyState.
constexpr const char* state_key = "larkspan-request-policies";
// The data of handlers that need none.
constexpr gpointer no_data = nullptr;

// Any answer other than allow ignores the decision.
void apply(WebKitPolicyDecision* decision, webview::PolicyAnswer answer) {
    if (answer == webview::PolicyAnswer::allow) {
        webkit_policy_decision_use(decision);
    } else {
        webkit_policy_decision_ignore(decision);
    }
}

gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                          WebKitPolicyDecisionType type, gpointer) {
    switch (type) {
        // A null URI reaches the policy as an empty URL.
        case WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION: {
            WebKitNavigationAction* action =
                webkit_navigation_policy_decision_get_navigation_action(
                    WEBKIT_NAVIGATION_POLICY_DECISION(decision));
            const char* uri =
                webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
            // The 4.1 API does not mark download actions; the engine turns them
            // into downloads, which the web context cancels.
            apply(decision,
                  webview::decide_navigation({.url = uri ? uri : "", .marked_as_download = false}));
            return TRUE;
        }
        case WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION:
            // Let the engine ask for the new view; "create" answers with none.
            webkit_policy_decision_use(decision);
            return TRUE;
        case WEBKIT_POLICY_DECISION_TYPE_RESPONSE: {
            auto* response = WEBKIT_RESPONSE_POLICY_DECISION(decision);
            // The engine's own default would download what it cannot display.
            apply(decision,
                  webview::decide_response(
                      {.displayable = webkit_response_policy_decision_is_mime_type_supported(
                                          response) != FALSE,
                       .main_frame = webkit_response_policy_decision_is_main_frame_main_resource(
                                         response) != FALSE}));
            return TRUE;
        }
    }
    // Decision types not handled above get the engine's default handling.
    return FALSE;
}

// Every path returns no widget, so no new view is made for the page's window request.
GtkWidget* on_create(WebKitWebView*, WebKitNavigationAction* action, gpointer) {
    const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    switch (webview::decide_new_window(uri ? uri : "")) {
        case webview::NewWindowAnswer::none:
            return nullptr;
    }
    return nullptr;
}

void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, PolicyState* state) {
    // Only commits update the URL, so a load that is still in progress or fails before committing
    // leaves the previous document's URL in place.
    if (event != WEBKIT_LOAD_COMMITTED) return;
    const char* uri = webkit_web_view_get_uri(view);
    state->committed_url = uri ? uri : "";
}

// A user-media request can cover several devices at once, for example microphone and camera for a
// call, and each one is listed. Any other request yields an empty list.
std::vector<webview::CaptureKind> capture_kinds(WebKitPermissionRequest* request) {
    std::vector<webview::CaptureKind> kinds;
    if (WEBKIT_IS_DEVICE_INFO_PERMISSION_REQUEST(request)) {
        kinds.push_back(webview::CaptureKind::device_list);
    } else if (WEBKIT_IS_USER_MEDIA_PERMISSION_REQUEST(request)) {
        auto* media = WEBKIT_USER_MEDIA_PERMISSION_REQUEST(request);
        if (webkit_user_media_permission_is_for_audio_device(media)) {
            kinds.push_back(webview::CaptureKind::microphone);
        }
        if (webkit_user_media_permission_is_for_video_device(media)) {
            kinds.push_back(webview::CaptureKind::camera);
        }
        if (webkit_user_media_permission_is_for_display_device(media)) {
            kinds.push_back(webview::CaptureKind::screen);
        }
    }
    return kinds;
}

gboolean on_permission_request(WebKitWebView*, WebKitPermissionRequest* request,
                               PolicyState* state) {
    if (!WEBKIT_IS_DEVICE_INFO_PERMISSION_REQUEST(request) &&
        !WEBKIT_IS_USER_MEDIA_PERMISSION_REQUEST(request)) {
        return FALSE;  // other kinds: the engine's default, which denies
    }
    const auto kinds = capture_kinds(request);
    const auto answer =
        webview::decide_capture({state->committed_url, kinds}, state->service_origin);
    if (answer == webview::PermissionAnswer::grant) {
        webkit_permission_request_allow(request);
    } else {
        webkit_permission_request_deny(request);
    }
    return TRUE;
}

gboolean on_script_dialog(WebKitWebView*, WebKitScriptDialog* dialog, gpointer) {
    // Every dialog is answered from the dialog policy without being shown; an alert needs no
    // answer.
    switch (webkit_script_dialog_get_dialog_type(dialog)) {
        case WEBKIT_SCRIPT_DIALOG_ALERT:
            break;
        case WEBKIT_SCRIPT_DIALOG_CONFIRM:
            webkit_script_dialog_confirm_set_confirmed(
                dialog,
                webview::answer_script_dialog(webview::ScriptDialogKind::confirm).confirmed);
            break;
        case WEBKIT_SCRIPT_DIALOG_BEFORE_UNLOAD_CONFIRM:
            webkit_script_dialog_confirm_set_confirmed(
                dialog,
                webview::answer_script_dialog(webview::ScriptDialogKind::before_unload).confirmed);
            break;
        case WEBKIT_SCRIPT_DIALOG_PROMPT:
            // A prompt whose text is never set returns null to the page.
            if (auto text =
                    webview::answer_script_dialog(webview::ScriptDialogKind::prompt).prompt_text) {
                webkit_script_dialog_prompt_set_text(dialog, text->c_str());
            }
            break;
    }
    return TRUE;  // handled: the engine shows no dialog
}

// Copies each name, then frees the list along with its strings.
std::vector<std::string> chosen_files(GtkFileChooser* chooser) {
    std::vector<std::string> files;
    GSList* names = gtk_file_chooser_get_filenames(chooser);
    for (GSList* item = names; item; item = item->next) {
        files.emplace_back(static_cast<char*>(item->data));
    }
    g_slist_free_full(names, g_free);
    return files;
}

using HeldChooserRequest = GObjectPtr<WebKitFileChooserRequest>;

// `held` is owned by the dialog's connection and freed with the dialog, so the request stays alive
// until it has been answered here.
void on_file_chooser_response(GtkDialog* dialog, int response, HeldChooserRequest* held) {
    WebKitFileChooserRequest* request = held->get();
    const auto files = webview::file_chooser_result(response == GTK_RESPONSE_ACCEPT,
                                                    chosen_files(GTK_FILE_CHOOSER(dialog)));
    // An empty result, from cancelling or from a policy that rejects the choice, cancels the
    // request.
    if (files.empty()) {
        webkit_file_chooser_request_cancel(request);
    } else {
        std::vector<const char*> names;
        for (const auto& file : files) names.push_back(file.c_str());
        names.push_back(nullptr);
        webkit_file_chooser_request_select_files(request, names.data());
    }
    // Destroying the dialog also frees `held`, releasing the request.
    gtk_widget_destroy(GTK_WIDGET(dialog));
}

gboolean on_run_file_chooser(WebKitWebView* view, WebKitFileChooserRequest* request, gpointer) {
    // The 4.1 API does not pass on whether the input asks for directories.
    const auto options = webview::file_chooser_options(
        {.multiple = webkit_file_chooser_request_get_select_multiple(request) != FALSE,
         .directories = false});
    // The dialog gets the view's window as its parent only when the view is inside a window;
    // otherwise it has none.
    GtkWidget* toplevel = gtk_widget_get_toplevel(GTK_WIDGET(view));
    GtkWidget* dialog = gtk_file_chooser_dialog_new(
        nullptr, gtk_widget_is_toplevel(toplevel) ? GTK_WINDOW(toplevel) : nullptr,
        options.choose_directories ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER
                                   : GTK_FILE_CHOOSER_ACTION_OPEN,
        "_Cancel", GTK_RESPONSE_CANCEL, "_Open", GTK_RESPONSE_ACCEPT, nullptr);
    gtk_file_chooser_set_select_multiple(GTK_FILE_CHOOSER(dialog), options.select_multiple);
    // Limited to local files, since the request takes file names.
    gtk_file_chooser_set_local_only(GTK_FILE_CHOOSER(dialog), TRUE);
    gtk_window_set_modal(GTK_WINDOW(dialog), options.modal);
    gtk_window_set_destroy_with_parent(GTK_WINDOW(dialog), TRUE);
    // Modal for the user, without a nested main loop inside the engine's signal.
    // The dialog holds the request until it goes; a request dropped unanswered
    // (the window closed first) is cancelled by the engine.
    connect_for_lifetime(dialog, "response", &on_file_chooser_response,
                         std::make_unique<HeldChooserRequest>(HeldChooserRequest::retain(request)));
    gtk_widget_show(dialog);
    // TRUE keeps the engine from opening a chooser of its own; the request is answered later from
    // the dialog's response.
    return TRUE;
}

gboolean on_decide_destination(WebKitDownload* download, char*, gpointer) {
    // Cancels at the moment a destination is asked for, so nothing is saved.
    webkit_download_cancel(download);
    return TRUE;
}

void on_download_started(WebKitWebContext*, WebKitDownload* download, gpointer) {
    const char* uri = webkit_uri_request_get_uri(webkit_download_get_request(download));
    // cancel is the only answer handled; a null URL reaches the policy as an empty one.
    switch (webview::decide_download(uri ? uri : "")) {
        case webview::DownloadAnswer::cancel:
            // Should the engine still ask where to save, the answer is nowhere.
            connect_for_lifetime(download, "decide-destination", &on_decide_destination, no_data);
            webkit_download_cancel(download);
            break;
    }
}

}  // namespace

// Copies each listed setting from the policy's values; every other setting keeps the engine's
// default.
void apply_engine_settings(WebKitSettings* settings, const webview::EngineSettings& values) {
    webkit_settings_set_enable_javascript(settings, values.javascript_enabled);
    webkit_settings_set_media_playback_requires_user_gesture(
        settings, values.media_playback_requires_user_gesture);
    webkit_settings_set_enable_tabs_to_links(settings, values.tabs_to_links);
    webkit_settings_set_enable_back_forward_navigation_gestures(settings,
                                                                values.back_forward_gestures);
    webkit_settings_set_enable_developer_extras(settings, values.developer_extras);
    webkit_settings_set_enable_media_stream(settings, values.media_stream);
    webkit_settings_set_enable_mock_capture_devices(settings, values.mock_capture_devices);
}

void install_request_policies(WebKitWebView* view, std::string service_origin) {
    // Freed with the view; its handlers go away earlier, when it is disposed.
    PolicyState* state = attach_owned(
        view, state_key, std::make_unique<PolicyState>(PolicyState{std::move(service_origin), {}}));
    // Handlers that need no data get no_data; the capture handlers share the view's PolicyState.
    connect_for_lifetime(view, "decide-policy", &on_decide_policy, no_data);
    connect_for_lifetime(view, "create", &on_create, no_data);
    connect_for_lifetime(view, "load-changed", &on_load_changed, state);
    connect_for_lifetime(view, "permission-request", &on_permission_request, state);
    connect_for_lifetime(view, "script-dialog", &on_script_dialog, no_data);
    connect_for_lifetime(view, "run-file-chooser", &on_run_file_chooser, no_data);
}

void cancel_downloads(WebKitWebContext* context) {
    connect_for_lifetime(context, "download-started", &on_download_started, no_data);
}

}  // namespace larkspan::platform::gtk
