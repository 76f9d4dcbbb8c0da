/*
 * Provides `ShellStandIn`, a windowless `Shell` for tests. `post` runs a task at once on the
 * calling thread, while `spawn` queues tasks in the public `spawned` vector until `run_spawned`.
 * Scripts and events meant for pages are appended to `scripts` and `emitted`. Resource tables are
 * kept per label and made on first use, and one `EventBus` serves every window. Image decoding and
 * window menus always fail, while setting the app menu always succeeds.
 */
#pragma once

#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "shell/event_bus.hpp"
#include "shell/resource_table.hpp"
#include "shell/shell.hpp"
#include "shell/window_events.hpp"

namespace larkspan::test {

// A shell without windows, for extensions under test: tasks handed to the
// worker pool wait until the test runs them, and what would reach a page
// (scripts, events) is recorded instead.
class ShellStandIn : public shell::Shell {
  public:
    struct PageScript {
        std::string label;
        std::string page_url;
        std::string script;
    };
    struct Emitted {
        std::string label;  // empty: every window
        shell::PageEvent event;
    };

    const shell::Context& context() const override { return context_; }
    // Anything posted during a test has already happened by the time `post` returns.
    void post(std::function<void()> task) override { task(); }
    void spawn(std::function<void()> task) override { spawned.push_back(std::move(task)); }
    Result<icons::IconImage> decode_image(std::span<const std::uint8_t>, std::uint64_t) override {
        return fail("no image decoder here");
    }
    bridge::ScopeLists global_scope(std::string_view) const override { return {}; }
    shell::Extension* find_extension(std::string_view) override { return nullptr; }
    std::uint64_t document_generation(const std::string&) const override { return 0; }
    // `std::map::operator[]` makes an empty table for a new label. References to it stay valid
    // because map nodes never move.
    shell::ResourceTable& resources(const std::string& label) override { return resources_[label]; }
    shell::EventBus& events() override { return events_; }
    void run_in_page(const std::string& label, const boost::urls::url_view_base& page_url,
                     std::string script) override {
        // `buffer()` returns a view, so the page URL is copied into the record.
        scripts.push_back({label, std::string(page_url.buffer()), std::move(script)});
    }
    void emit_to_window(const std::string& label, const shell::PageEvent& event) override {
        emitted.push_back({label, event});
    }
    // The empty label marks an event sent to every window.
    void emit_to_all(const shell::PageEvent& event) override { emitted.push_back({"", event}); }
    // Menus: this stand-in has no window.
    Result<void> set_app_menu(platform::Menu, CustomItemHandler) override { return {}; }
    Result<void> set_window_menu(const std::string&, platform::Menu, CustomItemHandler) override {
        return fail("window not found");
    }
    Result<void> popup_menu(const std::string&, platform::Submenu,
                            std::optional<platform::ContentPoint>, CustomItemHandler) override {
        return fail("window not found");
    }

    void run_spawned() {
        // The queue is moved out first, so tasks that spawn more work add to a fresh queue for a
        // later run. `clear()` then puts the moved-from vector into a known empty state.
        auto tasks = std::move(spawned);
        spawned.clear();
        for (auto& task : tasks) task();
    }

    // These members are public so tests can fill in the context and inspect the queues directly.
    shell::Context context_;
    std::vector<std::function<void()>> spawned;
    std::vector<PageScript> scripts;
    std::vector<Emitted> emitted;

  private:
    std::map<std::string, shell::ResourceTable> resources_;
    shell::EventBus events_;
};

}  // namespace larkspan::test
