/*
 * Reduces a uri-list payload to local file paths, and follows at most one drag at a time, turning
 * each toolkit step into a DragSteps for the backend. When the drag offers paths, the enter event
 * waits until paths_received supplies the list, and a drop that comes earlier is finished from
 * there. A finished drop or a leave ends the session.
 */
#include "webview/drag_tracker.hpp"

#include <memory>

#include <glib.h>

namespace larkspan::webview {

namespace we = platform::window_event;

std::vector<std::string> paths_from_uri_list(std::string_view uri_list) {
    // The list's lines end with CRLF; comment lines start with "#".
    std::string text(uri_list);
    // The unique_ptr frees the null-terminated array with g_strfreev on every return, and the loop
    // below also copes with a null array.
    std::unique_ptr<char*, decltype(&g_strfreev)> uris(g_uri_list_extract_uris(text.c_str()),
                                                       g_strfreev);
    std::vector<std::string> paths;
    for (char** uri = uris.get(); uri && *uri; ++uri) {
        char* host = nullptr;
        // A file URI gives its path and, if it names one, its host; any other scheme gives null
        // and is skipped.
        char* path = g_filename_from_uri(*uri, &host, nullptr);
        const bool local_host = !host || g_ascii_strcasecmp(host, "localhost") == 0;
        if (path && local_host) paths.emplace_back(path);
        g_free(path);
        g_free(host);
    }
    return paths;
}

DragTracker::Session& DragTracker::session_for(DragId drag, bool offers_paths) {
    // A step for a different drag id drops the old session and starts a fresh one with that drag's
    // offers_paths.
    if (!session_ || session_->id != drag) {
        session_.emplace();
        session_->id = drag;
        session_->offers_paths = offers_paths;
    }
    return *session_;
}

void DragTracker::enter(Session& session, DragSteps& out) {
    session.entered = true;
    out.events.emplace_back(
        we::DragEnter{session.paths, session.position.x, session.position.y, session.scale});
}

void DragTracker::finish_drop(DragSteps& out) {
    Session& session = *session_;
    out.events.emplace_back(we::DragDrop{std::move(session.paths), session.position.x,
                                         session.position.y, session.scale});
    out.finish_drop = true;
    session_.reset();
}

DragSteps DragTracker::motion(DragId drag, bool offers_paths, DragPoint at, double scale) {
    DragSteps out;
    Session& session = session_for(drag, offers_paths);
    session.position = at;
    session.scale = scale;
    if (session.entered) {
        out.events.emplace_back(we::DragOver{at.x, at.y, scale});
    } else if (!session.offers_paths) {
        enter(session, out);
    } else if (session.paths_state == Paths::not_requested) {
        session.paths_state = Paths::awaiting;
        out.request_paths = true;
    }
    return out;
}

DragSteps DragTracker::paths_received(DragId drag, std::vector<std::string> paths) {
    DragSteps out;
    // A list for a replaced or ended drag, or one that was never asked for, is ignored.
    if (!session_ || session_->id != drag || session_->paths_state != Paths::awaiting) return out;
    Session& session = *session_;
    session.paths = std::move(paths);
    session.paths_state = Paths::received;
    if (!session.entered) enter(session, out);
    if (session.dropping) finish_drop(out);
    return out;
}

DragSteps DragTracker::drop(DragId drag, bool offers_paths, DragPoint at, double scale) {
    DragSteps out;
    Session& session = session_for(drag, offers_paths);
    session.position = at;
    session.scale = scale;
    session.dropping = true;
    // Example: a drop before the list arrives sets dropping and returns no events; paths_received
    // later emits DragEnter and then DragDrop.
    if (session.offers_paths && session.paths_state != Paths::received) {
        if (session.paths_state == Paths::not_requested) {
            session.paths_state = Paths::awaiting;
            out.request_paths = true;
        }
        return out;
    }
    if (!session.entered) enter(session, out);
    finish_drop(out);
    return out;
}

DragSteps DragTracker::leave(DragId drag) {
    DragSteps out;
    // A leave while a drop waits for its paths is ignored, so the drop can still finish.
    if (!session_ || session_->id != drag || session_->dropping) return out;
    if (session_->entered) out.events.emplace_back(we::DragLeave{});
    session_.reset();
    return out;
}

}  // namespace larkspan::webview
