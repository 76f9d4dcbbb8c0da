/*
 * Tests `ExtensionList` registration and setup, and `EventBus` listener bookkeeping.
 * `RecordingExtension` logs each setup call as "name:settings-json" into a shared vector and can
 * be told to fail. `NoShell` is a `Shell` whose methods either do nothing or abort, which is
 * enough for setups that never use the shell. The tests check where a re-registered extension ends
 * up, that setup runs once per extension with the settings entry under its name, and the error
 * text of a failed setup.
 */
#include <gtest/gtest.h>

#include "shell/event_bus.hpp"
#include "shell/extension_list.hpp"
#include "shell/shell.hpp"

#include <boost/json/serialize.hpp>

namespace larkspan::shell {
namespace {

// Records every set-up call; fails when told to.
class RecordingExtension final : public Extension {
  public:
    // `log_` is a reference, so the vector passed in must outlive the extension.
    RecordingExtension(std::string name, std::vector<std::string>& log, bool fails = false)
        : name_(std::move(name)), log_(log), fails_(fails) {}
    std::string_view name() const override { return name_; }
    // The settings are logged serialised; they show as "null" when the settings object has no
    // entry under this extension's name.
    Result<void> setup(Shell&, const boost::json::value& settings) override {
        log_.push_back(name_ + ":" + boost::json::serialize(settings));
        if (fails_) return fail("bad settings");
        return {};
    }
    // This extension never handles an invocation, so it always returns false.
    bool invoke(Shell&, Invocation&) override { return false; }

  private:
    std::string name_;
    std::vector<std::string>& log_;
    bool fails_;
};

// A call to any method that aborts ends the test process at once, so setup code under test must
// not use those methods.
class NoShell final : public Shell {
  public:
    const Context& context() const override { std::abort(); }
    void post(std::function<void()>) override {}
    void spawn(std::function<void()>) override {}
    Result<icons::IconImage> decode_image(std::span<const std::uint8_t>, std::uint64_t) override {
        std::abort();
    }
    bridge::ScopeLists global_scope(std::string_view) const override { return {}; }
    Extension* find_extension(std::string_view) override { return nullptr; }
    std::uint64_t document_generation(const std::string&) const override { return 0; }
    ResourceTable& resources(const std::string&) override { std::abort(); }
    EventBus& events() override { std::abort(); }
    void run_in_page(const std::string&, const boost::urls::url_view_base&, std::string) override {}
    void emit_to_window(const std::string&, const PageEvent&) override {}
    void emit_to_all(const PageEvent&) override {}
    Result<void> set_app_menu(platform::Menu, CustomItemHandler) override { return {}; }
    Result<void> set_window_menu(const std::string&, platform::Menu, CustomItemHandler) override {
        return {};
    }
    Result<void> popup_menu(const std::string&, platform::Submenu,
                            std::optional<platform::ContentPoint>, CustomItemHandler) override {
        return {};
    }
};

TEST(ExtensionList, RegisteringAgainReplacesAndMovesToTheEnd) {
    std::vector<std::string> log;
    ExtensionList list;
    list.add(std::make_unique<RecordingExtension>("opener", log));
    list.add(std::make_unique<RecordingExtension>("path", log));
    list.add(std::make_unique<RecordingExtension>("opener", log));
    // Adding "opener" again drops the first "opener" and puts the new one after "path".
    EXPECT_EQ(list.names(), (std::vector<std::string_view>{"path", "opener"}));
}

TEST(ExtensionList, EachSetUpRunsOnceInListOrderWithItsSettings) {
    std::vector<std::string> log;
    NoShell shell;
    ExtensionList list;
    // Only "opener" has an entry here; "path" and "event" receive null, as the log shows.
    const boost::json::object settings{{"opener", {{"requireLiteralLeadingDot", false}}}};
    list.add(std::make_unique<RecordingExtension>("opener", log));
    // `add_initialised` runs setup at once, so "path" and "event" are logged before "opener".
    ASSERT_TRUE(
        list.add_initialised(std::make_unique<RecordingExtension>("path", log), shell, settings));
    ASSERT_TRUE(
        list.add_initialised(std::make_unique<RecordingExtension>("event", log), shell, settings));
    // This call sets up only "opener", the one extension not yet set up. The second call finds
    // nothing left and logs nothing.
    ASSERT_TRUE(list.initialise_all(shell, settings));
    ASSERT_TRUE(list.initialise_all(shell, settings));
    EXPECT_EQ(log, (std::vector<std::string>{"path:null", "event:null",
                                             R"(opener:{"requireLiteralLeadingDot":false})"}));
    EXPECT_EQ(list.names(), (std::vector<std::string_view>{"opener", "path", "event"}));
}

TEST(ExtensionList, FailedSetUpNamesTheExtension) {
    std::vector<std::string> log;
    NoShell shell;
    ExtensionList list;
    list.add(std::make_unique<RecordingExtension>("opener", log, true));
    auto done = list.initialise_all(shell, {});
    ASSERT_FALSE(done);
    // The extension's name is put in front of its own error message.
    EXPECT_EQ(done.error().message, "failed to initialize plugin `opener`: bad settings");

    auto added =
        list.add_initialised(std::make_unique<RecordingExtension>("menu", log, true), shell, {});
    ASSERT_FALSE(added);
    EXPECT_EQ(added.error().message, "failed to initialize plugin `menu`: bad settings");
    // An extension whose setup failed in `add_initialised` is not kept in the list.
    EXPECT_EQ(list.find("menu"), nullptr);
}

TEST(EventBus, ListenersPerWebViewAndEvent) {
    EventBus bus;
    const auto a = bus.listen("kavra://resize", "main", "main");
    const auto b = bus.listen("kavra://resize", "main", "main");
    bus.listen("kavra://close-requested", "main", "main");
    bus.listen("kavra://resize", "other", "other");
    // Ids come back in the order their listeners were added.
    EXPECT_EQ(bus.listeners("main", "kavra://resize"), (std::vector<std::uint32_t>{a, b}));
    EXPECT_TRUE(bus.window_listens("main", "kavra://close-requested"));
    EXPECT_FALSE(bus.window_listens("other", "kavra://close-requested"));

    // `unlisten` needs both the event name and the id to match.
    bus.unlisten("kavra://resize", a);
    bus.unlisten("kavra://focus", b);  // wrong event: kept
    EXPECT_EQ(bus.listeners("main", "kavra://resize"), (std::vector<std::uint32_t>{b}));

    // A new document drops the old one's listeners.
    bus.forget_webview("main");
    EXPECT_TRUE(bus.listeners("main", "kavra://resize").empty());
    EXPECT_FALSE(bus.window_listens("main", "kavra://close-requested"));
    // Listeners of other webviews are untouched by `forget_webview("main")`.
    EXPECT_EQ(bus.listeners("other", "kavra://resize").size(), 1u);
}

}  // namespace
}  // namespace larkspan::shell
