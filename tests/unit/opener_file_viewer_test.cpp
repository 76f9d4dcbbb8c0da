/*
 * Tests canonical_items and reveal_items: a list of paths is canonicalised in order, the first
 * path that cannot be resolved fails the whole list, and items are revealed through an
 * org.freedesktop.FileManager1 ShowItems call, or, when nobody owns that name or no session bus
 * can be reached, by launching a program with the first item's folder. The fixture builds a small
 * tree with a symlink under the programs_ directory. TestBus starts a private session bus.
 * FakeFileManager claims the name on it and records each ShowItems call. Its serve_while runs the
 * call under test on a second thread while the test thread dispatches the bus messages that call
 * waits on. Launched programs are observed through programs_.take_args.
 */
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gio/gio.h>
#include <gtest/gtest.h>

#include "opener/file_viewer.hpp"
#include "opener_stand_in.hpp"

namespace larkspan::opener {
namespace {

namespace fs = std::filesystem;

class OpenerFileViewer : public testing::Test {
  protected:
    // canonical() resolves any links in the directory's own path, so expected strings built from
    // root_ are already canonical and compare equal to the results. "b c.txt" has a space so its
    // file URI must be percent-encoded, and link has an absolute target of docs/a.txt.
    void SetUp() override {
        root_ = fs::canonical(programs_.dir()).string();
        fs::create_directories(root_ + "/docs");
        std::ofstream(root_ + "/docs/a.txt") << "a";
        std::ofstream(root_ + "/docs/b c.txt") << "b";
        fs::create_symlink(root_ + "/docs/a.txt", root_ + "/link");
    }

    testing_support::StandInPrograms programs_;
    std::string root_;
    std::shared_ptr<platform::DesktopServices> desktop_ = platform::make_desktop_services();
};

// Traced: /link follows the symlink to docs/a.txt; docs/../docs collapses; "//docs/" loses the
// doubled and trailing slashes; the repeated a.txt is kept. So four inputs give four outputs in
// input order, and an empty list gives an empty vector, not an error.
TEST_F(OpenerFileViewer, CanonicalisesEveryItemInOrder) {
    auto items = canonical_items({root_ + "/link", root_ + "/docs/../docs/b c.txt",
                                  root_ + "//docs/", root_ + "/docs/a.txt"});
    ASSERT_TRUE(items.has_value()) << items.error().message;
    EXPECT_EQ(*items, (std::vector<std::string>{root_ + "/docs/a.txt", root_ + "/docs/b c.txt",
                                                root_ + "/docs", root_ + "/docs/a.txt"}));
    EXPECT_EQ(canonical_items({}), std::vector<std::string>{});
}

TEST_F(OpenerFileViewer, FirstUnresolvablePathFailsTheWholeList) {
    struct Case {
        std::vector<std::string> paths;
        std::string error;
    };
    // Only the first failing path in list order is reported. In case one /missing fails with
    // ENOENT before a.txt/x, which would give ENOTDIR, is reached. In case two a.txt/x comes
    // first, so ENOTDIR wins. An empty string is treated as a missing path.
    const Case cases[] = {
        {{root_ + "/docs/a.txt", root_ + "/missing", root_ + "/docs/a.txt/x"},
         "No such file or directory (os error 2)"},
        {{root_ + "/docs/a.txt/x", root_ + "/missing"}, "Not a directory (os error 20)"},
        {{""}, "No such file or directory (os error 2)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.error);
        auto items = canonical_items(c.paths);
        ASSERT_FALSE(items.has_value());
        EXPECT_EQ(items.error().message, c.error);
    }
}

// A private session bus for one test, torn down with it.
class TestBus {
  public:
    // Without dbus-daemon on PATH, bus_ stays null, up() returns false and the destructor does
    // nothing, so the tests that use the bus skip.
    TestBus() {
        gchar* daemon = g_find_program_in_path("dbus-daemon");
        if (daemon == nullptr) return;
        g_free(daemon);
        // The current address is saved before g_test_dbus_up points DBUS_SESSION_BUS_ADDRESS at
        // the private bus, and the destructor writes it back after g_test_dbus_down.
        const char* saved = std::getenv("DBUS_SESSION_BUS_ADDRESS");
        if (saved != nullptr) saved_address_ = saved;
        bus_ = g_test_dbus_new(G_TEST_DBUS_NONE);
        g_test_dbus_up(bus_);
    }
    ~TestBus() {
        if (bus_ == nullptr) return;
        g_test_dbus_down(bus_);
        g_object_unref(bus_);
        if (saved_address_) setenv("DBUS_SESSION_BUS_ADDRESS", saved_address_->c_str(), 1);
    }
    bool up() const { return bus_ != nullptr; }
    // The tests call this only after up() has returned true, because bus_ is null otherwise.
    const char* address() const { return g_test_dbus_get_bus_address(bus_); }

  private:
    GTestDBus* bus_ = nullptr;
    std::optional<std::string> saved_address_;
};

// Owns org.freedesktop.FileManager1 on the test bus and records what it is asked to show.
class FakeFileManager {
  public:
    // The private context is made the thread default before the object is registered, so GDBus
    // dispatches incoming method calls on it, and serve_while iterates exactly this context. The
    // destructor pops it again after closing the connection.
    explicit FakeFileManager(const char* address) {
        context_ = g_main_context_new();
        g_main_context_push_thread_default(context_);
        // The connection is opened by address, so MESSAGE_BUS_CONNECTION is needed to do the bus
        // handshake and get a unique name; RequestName below depends on that.
        const auto flags =
            static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                              G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION);
        connection_ =
            g_dbus_connection_new_for_address_sync(address, flags, nullptr, nullptr, nullptr);
        // ShowItems takes an array of URIs and a startup id string, which is the "(as&s)"
        // signature that on_call unpacks.
        GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(
            "<node><interface name='org.freedesktop.FileManager1'>"
            "<method name='ShowItems'><arg type='as' direction='in'/>"
            "<arg type='s' direction='in'/></method></interface></node>",
            nullptr);
        // Only the method-call handler is set; the property get and set entries are null.
        static const GDBusInterfaceVTable vtable{&FakeFileManager::on_call, nullptr, nullptr, {}};
        g_dbus_connection_register_object(connection_, "/org/freedesktop/FileManager1",
                                          node->interfaces[0], &vtable, this, nullptr, nullptr);
        g_dbus_node_info_unref(node);
        // The call is synchronous, so the well-known name is requested before the constructor
        // returns and before any reveal_items call looks for it. The reply is only released.
        GVariant* reply = g_dbus_connection_call_sync(
            connection_, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
            "RequestName", g_variant_new("(su)", "org.freedesktop.FileManager1", 0u), nullptr,
            G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr);
        if (reply != nullptr) g_variant_unref(reply);
    }
    ~FakeFileManager() {
        g_dbus_connection_close_sync(connection_, nullptr, nullptr);
        g_object_unref(connection_);
        g_main_context_pop_thread_default(context_);
        g_main_context_unref(context_);
    }

    // Runs `call` on another thread while this one serves the bus.
    template <class Call>
    void serve_while(Call call) {
        std::atomic<bool> done = false;
        // reveal_items blocks on a D-Bus call that this thread must answer, so it runs on caller.
        // The loop blocks in g_main_context_iteration until a source fires, and the wakeup after
        // done is set makes sure the loop runs once more and sees the flag.
        std::thread caller([&] {
            call();
            done = true;
            g_main_context_wakeup(context_);
        });
        while (!done) g_main_context_iteration(context_, TRUE);
        // caller captures done and call by reference, so it must be joined before they go out of
        // scope.
        caller.join();
    }

    // One entry per ShowItems call, holding its URIs in the order they arrived; startup_ids holds
    // the matching startup id at the same index.
    std::vector<std::vector<std::string>> shown;
    std::vector<std::string> startup_ids;

  private:
    static void on_call(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                        const gchar* method, GVariant* parameters,
                        GDBusMethodInvocation* invocation, gpointer self) {
        auto* manager = static_cast<FakeFileManager*>(self);
        // Any other method still gets an empty reply, so a caller is never left waiting for a
        // timeout.
        if (std::string(method) == "ShowItems") {
            GVariantIter* uris = nullptr;
            const gchar* startup = nullptr;
            // "&s" borrows strings from parameters, so each one is copied into a std::string
            // before the handler returns.
            g_variant_get(parameters, "(as&s)", &uris, &startup);
            std::vector<std::string> items;
            const gchar* uri = nullptr;
            while (g_variant_iter_next(uris, "&s", &uri)) items.emplace_back(uri);
            g_variant_iter_free(uris);
            manager->shown.push_back(items);
            manager->startup_ids.emplace_back(startup);
        }
        g_dbus_method_invocation_return_value(invocation, nullptr);
    }

    GMainContext* context_ = nullptr;
    GDBusConnection* connection_ = nullptr;
};

// b c.txt is passed first and expected first, with its space encoded as %20. This shows that order
// is kept and that paths are sent as file URIs. The startup id sent is the empty string.
TEST_F(OpenerFileViewer, FileManagerIsAskedToShowTheItemsInOrder) {
    TestBus bus;
    if (!bus.up()) GTEST_SKIP() << "dbus-daemon is not installed";
    FakeFileManager manager(bus.address());
    Result<void> shown;
    manager.serve_while([&] {
        shown = reveal_items(*desktop_, {root_ + "/docs/b c.txt", root_ + "/docs/a.txt"});
    });
    ASSERT_TRUE(shown.has_value()) << shown.error().message;
    ASSERT_EQ(manager.shown.size(), 1u);
    EXPECT_EQ(manager.shown[0], (std::vector<std::string>{"file://" + root_ + "/docs/b%20c.txt",
                                                          "file://" + root_ + "/docs/a.txt"}));
    EXPECT_EQ(manager.startup_ids, std::vector<std::string>{""});

    // An empty list still makes a ShowItems call, with no URIs. The 200 ms wait on take_args
    // checks that no program was launched as well.
    manager.serve_while([&] { shown = reveal_items(*desktop_, {}); });
    ASSERT_TRUE(shown.has_value());
    ASSERT_EQ(manager.shown.size(), 2u);
    EXPECT_TRUE(manager.shown[1].empty());
    EXPECT_FALSE(programs_.take_args(std::chrono::milliseconds(200)).has_value());
}

// The bus is up but nobody owns FileManager1, so a program is expected to be launched once, with
// the folder of the first item only. The second item, the symlink, plays no part.
TEST_F(OpenerFileViewer, WithoutFileManagerOnTheBusTheFirstItemsFolderIsOpened) {
    TestBus bus;
    if (!bus.up()) GTEST_SKIP() << "dbus-daemon is not installed";
    auto shown = reveal_items(*desktop_, {root_ + "/docs/b c.txt", root_ + "/link"});
    ASSERT_TRUE(shown.has_value()) << shown.error().message;
    EXPECT_EQ(programs_.take_args(), std::vector<std::string>{root_ + "/docs"});
}

TEST_F(OpenerFileViewer, WithoutSessionBusTheFirstItemsFolderIsOpened) {
    const char* saved = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    const std::string saved_address = saved ? saved : "";
    // A socket path under root_ that does not exist makes the session bus unreachable. The
    // environment is restored before any assertion, so a failing ASSERT cannot leave the variable
    // changed.
    setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + root_ + "/no-bus").c_str(), 1);
    auto shown = reveal_items(*desktop_, {root_ + "/docs"});
    auto empty = reveal_items(*desktop_, {});
    if (saved) {
        setenv("DBUS_SESSION_BUS_ADDRESS", saved_address.c_str(), 1);
    } else {
        unsetenv("DBUS_SESSION_BUS_ADDRESS");
    }
    ASSERT_TRUE(shown.has_value()) << shown.error().message;
    EXPECT_TRUE(empty.has_value());
    // The single item is the folder root_/docs, and the program gets its parent root_. The folder
    // opened for a directory item is therefore the one that contains it.
    EXPECT_EQ(programs_.take_args(), std::vector<std::string>{root_});
    // The empty list launched nothing: no second argument record arrives within 200 ms.
    EXPECT_FALSE(programs_.take_args(std::chrono::milliseconds(200)).has_value());
}

}  // namespace
}  // namespace larkspan::opener
