#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <boost/url/url_view_base.hpp>

#include "base/error.hpp"
#include "bridge/grant.hpp"
#include "icons/icon_image.hpp"
#include "platform/port.hpp"
#include "shell/context.hpp"

namespace larkspan::shell {

class EventBus;
class Extension;
class ResourceTable;
struct PageEvent;

// What extensions and the bridge see of the running shell. The backend-facing
// parts live in the implementation; this is the stable surface.
class Shell {
  public:
    virtual ~Shell() = default;

    // The Application context: immutable after start-up, shared without locks,
    // except for its capability set, which is read under read_capabilities().
    virtual const Context& context() const = 0;

    // Runs `read` on the capability set with its lock held and returns a copy
    // of what it returns. Every reader of the capability set goes through
    // here. Any thread.
    template <class Read>
    auto read_capabilities(Read&& read) const {
        std::lock_guard lock(capability_lock_);
        return std::forward<Read>(read)(context().capabilities);
    }

    // Runs `task` on the main thread in a later loop turn. Any thread.
    virtual void post(std::function<void()> task) = 0;

    // Runs `task` on the worker pool (one worker per processor). Any thread.
    virtual void spawn(std::function<void()> task) = 0;

    // Decodes an image file's bytes (PNG and ICO at least) into RGBA pixels,
    // refusing one of more than `max_pixels` pixels before allocating it.
    // Any thread.
    virtual Result<icons::IconImage> decode_image(std::span<const std::uint8_t> bytes,
                                                  std::uint64_t max_pixels) = 0;

    // The global scope of an extension ("opener"), empty lists when it has none.
    virtual bridge::ScopeLists global_scope(std::string_view extension) const = 0;

    // The first registered extension with this name, or null.
    virtual Extension* find_extension(std::string_view name) = 0;

    // The rest: main thread only.

    // Counts the documents a window has shown; answers meant for an older
    // document are dropped rather than delivered to its successor.
    virtual std::uint64_t document_generation(const std::string& label) const = 0;

    // Resources that the pages of a web view created.
    virtual ResourceTable& resources(const std::string& webview_label) = 0;

    // The page listeners of every web view.
    virtual EventBus& events() = 0;

    // Runs `script` in the window's page when that page is still of the
    // origin of `page_url` (the page that asked); otherwise nothing runs.
    virtual void run_in_page(const std::string& window_label,
                             const boost::urls::url_view_base& page_url, std::string script) = 0;

    // Sends a page event to the listening pages of a window.
    virtual void emit_to_window(const std::string& label, const PageEvent& event) = 0;

    // Sends a page event to every listening page.
    virtual void emit_to_all(const PageEvent& event) = 0;

    // ---- What the window, webview and app commands ask (main thread) ----
    // A shell without windows (a stand-in) answers none.
    // The open window with this label, or null.
    virtual platform::Window* window(const std::string& label) {
        (void)label;
        return nullptr;
    }
    // The desktop's monitors, the primary one marked.
    virtual std::vector<platform::Monitor> monitors() const { return {}; }
    // The pointer on the desktop, or none where the platform does not tell it.
    virtual std::optional<platform::PhysicalPosition> cursor_position() const {
        return std::nullopt;
    }
    // ---- end of the window commands' part ----
    // Menus that pages build (the menu extension). Standard items in them act
    // as in the default menu; an activated custom item (MenuItem::custom) is
    // handed to `on_custom` in a later loop turn.
    using CustomItemHandler = std::function<void(const platform::MenuItem& item)>;
    // Replaces the menu bar of every window and of windows built later.
    virtual Result<void> set_app_menu(platform::Menu menu, CustomItemHandler on_custom) = 0;
    // Replaces the menu bar of one window; fails with "window not found".
    virtual Result<void> set_window_menu(const std::string& label, platform::Menu menu,
                                         CustomItemHandler on_custom) = 0;
    // Opens `menu`'s items as a context menu in a window, at a point of its
    // content area or at the pointer; fails with "window not found".
    virtual Result<void> popup_menu(const std::string& label, platform::Submenu menu,
                                    std::optional<platform::ContentPoint> at,
                                    CustomItemHandler on_custom) = 0;

  private:
    mutable std::mutex capability_lock_;
};

}  // namespace larkspan::shell
