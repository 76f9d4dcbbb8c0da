#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/window_event.hpp"

namespace larkspan::webview {

// The file paths a "text/uri-list" drag payload names: local file URIs only,
// decoded to raw file-system bytes, which need not be UTF-8. Comment lines,
// other schemes and files on other hosts are skipped.
std::vector<std::string> paths_from_uri_list(std::string_view uri_list);

struct DragPoint {
    double x = 0;
    double y = 0;
};

// What the backend does after one drag step: post the events in order, ask the
// drag source for its file list, or tell it the drop succeeded.
struct DragSteps {
    std::vector<platform::WindowEvent> events;
    bool request_paths = false;
    bool finish_drop = false;
};

// Turns the toolkit's drag steps over a web view into drag window events. The
// file list arrives asynchronously, so the enter event waits for it: it is
// asked for once per drag, and a drop that comes first waits for it too.
// Positions are in the view's coordinates, from its top-left corner.
class DragTracker {
  public:
    // Identifies one drag (the toolkit's drag context).
    using DragId = std::uintptr_t;

    // The pointer moved over the view; `offers_paths` says whether the drag
    // carries a file list at all.
    DragSteps motion(DragId drag, bool offers_paths, DragPoint at, double scale);
    // The file list asked for has arrived (empty when the source gave none).
    DragSteps paths_received(DragId drag, std::vector<std::string> paths);
    DragSteps drop(DragId drag, bool offers_paths, DragPoint at, double scale);
    // The drag left the view without a drop.
    DragSteps leave(DragId drag);

  private:
    enum class Paths { not_requested, awaiting, received };
    struct Session {
        DragId id = 0;
        bool offers_paths = false;
        Paths paths_state = Paths::not_requested;
        std::vector<std::string> paths;
        bool entered = false;
        bool dropping = false;
        DragPoint position;
        double scale = 1;
    };

    Session& session_for(DragId drag, bool offers_paths);
    void enter(Session& session, DragSteps& out);
    void finish_drop(DragSteps& out);

    std::optional<Session> session_;
};

}  // namespace larkspan::webview
