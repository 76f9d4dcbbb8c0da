/*
 * Checks the GLib ownership wrappers. A SignalConnection made by connect disconnects its handler
 * when it goes away or is told to, while connect_for_lifetime ties a handler's data to the object
 * instead. A GCancellable is the signal source throughout: fire makes it emit "cancelled" on
 * demand, and Counter records each call. The last test covers the error, memory, variant and
 * object pointers.
 */
#include <gio/gio.h>
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "platform/glib_ptr.hpp"

namespace larkspan::platform {
namespace {

// GCancellable's "cancelled" signal takes no values and returns nothing.
struct Counter {
    int calls = 0;
};

// Shaped for "cancelled": the instance, then the user data passed to connect.
void count(GCancellable*, Counter* counter) {
    ++counter->calls;
}

void fire(GCancellable* cancellable) {
    // A cancellable emits "cancelled" only once until it is reset, so resetting first lets each
    // call emit it again.
    g_cancellable_reset(cancellable);
    g_cancellable_cancel(cancellable);
}

TEST(PlatformSignalConnection, HandlerRunsWhileTheConnectionLives) {
    auto cancellable = GObjectPtr<GCancellable>::adopt(g_cancellable_new());
    Counter counter;
    {
        SignalConnection connection = connect(cancellable.get(), "cancelled", &count, &counter);
        EXPECT_TRUE(connection.connected());
        fire(cancellable.get());
        EXPECT_EQ(counter.calls, 1);
    }
    // Leaving the scope disconnected the handler, so the count stays at 1.
    fire(cancellable.get());
    EXPECT_EQ(counter.calls, 1);
}

TEST(PlatformSignalConnection, MovedConnectionsDisconnectOnceFromWhereTheyEndUp) {
    auto cancellable = GObjectPtr<GCancellable>::adopt(g_cancellable_new());
    Counter counter;
    std::vector<SignalConnection> held;
    {
        SignalConnection first = connect(cancellable.get(), "cancelled", &count, &counter);
        held.push_back(std::move(first));
        EXPECT_FALSE(first.connected());
        for (int i = 0; i < 8; ++i) {
            held.push_back(connect(cancellable.get(), "cancelled", &count, &counter));
        }
    }
    fire(cancellable.get());
    // All nine fire once, so neither the move into the vector nor the vector's growth disconnected
    // any of them.
    EXPECT_EQ(counter.calls, 9);
    SignalConnection replaced = std::move(held.front());
    // Assigning over the connection taken from front disconnects it, and held.clear() drops the
    // other eight. Only this new one fires, so the count goes from 9 to 10, not 11.
    replaced = connect(cancellable.get(), "cancelled", &count, &counter);
    held.clear();
    fire(cancellable.get());
    EXPECT_EQ(counter.calls, 10);
    replaced.disconnect();
    fire(cancellable.get());
    EXPECT_EQ(counter.calls, 10);
}

TEST(PlatformSignalConnection, ObjectGoneFirstLeavesNothingToDisconnect) {
    Counter counter;
    auto cancellable = GObjectPtr<GCancellable>::adopt(g_cancellable_new());
    SignalConnection connection = connect(cancellable.get(), "cancelled", &count, &counter);
    // Dropping the only reference finalizes the object; after that the connection reports itself
    // gone and disconnect has nothing to do.
    cancellable = {};
    EXPECT_FALSE(connection.connected());
    connection.disconnect();
}

TEST(PlatformSignalConnection, OwnedDataGoesWithTheObject) {
    struct Tracked {
        explicit Tracked(bool* flag) : gone(flag) {}
        ~Tracked() { *gone = true; }
        bool* gone;
    };
    bool gone = false;
    {
        auto cancellable = GObjectPtr<GCancellable>::adopt(g_cancellable_new());
        // The unary + turns the capture-free lambda into a plain function pointer, and the Tracked
        // data lives until the object is finalized at the end of the scope.
        connect_for_lifetime(
            cancellable.get(), "cancelled", +[](GCancellable*, Tracked*) {},
            std::make_unique<Tracked>(&gone));
        EXPECT_FALSE(gone);
    }
    EXPECT_TRUE(gone);
}

TEST(PlatformSignalConnectionDeathTest, HandlerOfTheWrongShapeStopsAtConnect) {
    auto cancellable = GObjectPtr<GCancellable>::adopt(g_cancellable_new());
    Counter counter;
    const auto one_value_too_many = +[](GCancellable*, int, Counter*) {};
    const auto returns_a_boolean = +[](GCancellable*, Counter*) -> gboolean { return TRUE; };
    // Arity, return type and the signal's existence are checked at connect, and each failure ends
    // the process with a message the pattern matches.
    EXPECT_DEATH(connect_for_lifetime(cancellable.get(), "cancelled", one_value_too_many, &counter),
                 "takes 1 values");
    EXPECT_DEATH(connect_for_lifetime(cancellable.get(), "cancelled", returns_a_boolean, &counter),
                 "returns gboolean");
    EXPECT_DEATH(connect_for_lifetime(cancellable.get(), "no-such-signal", &count, &counter),
                 "no signal");
}

TEST(PlatformGlibPointers, OwnWhatTheyAreGiven) {
    GErrorPtr error;
    gchar* contents = nullptr;
    EXPECT_FALSE(g_file_get_contents("/nonexistent/larkspan", &contents, nullptr, error.out()));
    EXPECT_EQ(contents, nullptr);
    ASSERT_TRUE(error);
    EXPECT_NE(std::string(error.message()), "");

    const GMemoryPtr<gchar> text(g_strdup("kept"));
    EXPECT_STREQ(text.get(), "kept");

    // g_variant_ref_sink turns the new variant's floating reference into a full one for the
    // wrapper to own.
    const GVariantPtr variant(g_variant_ref_sink(g_variant_new_string("v")));
    EXPECT_STREQ(g_variant_get_string(variant.get(), nullptr), "v");

    auto object = GObjectPtr<GCancellable>::adopt(g_cancellable_new());
    {
        auto copy = object;
        // Copying a GObjectPtr adds a reference, and destroying the copy drops it.
        EXPECT_EQ(G_OBJECT(object.get())->ref_count, 2u);
    }
    EXPECT_EQ(G_OBJECT(object.get())->ref_count, 1u);
}

}  // namespace
}  // namespace larkspan::platform
