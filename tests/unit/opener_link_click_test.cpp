/*
 * Writes the embedded link-click script to a temp file and runs Node.js with the fixture cases
 * script and that file's path as arguments. The test skips when node is not on PATH, and passes
 * when node exits successfully and its stdout starts with "ok ".
 */
#include <filesystem>
#include <fstream>
#include <string>

#include <glib.h>
#include <gtest/gtest.h>

namespace larkspan::scripts_data {
extern const std::string_view link_click_js;
}

namespace larkspan::opener {
namespace {

// Runs the embedded link-click script under Node.js against a small DOM
// stand-in; the click cases live in the fixture script.
TEST(OpenerLinkClickScript, InterceptsExactlyTheQualifyingClicks) {
    gchar* node = g_find_program_in_path("node");
    if (node == nullptr) GTEST_SKIP() << "Node.js is not installed";
    const std::string node_path = node;
    g_free(node);

    // The process id in the name keeps test processes running at the same time from writing the
    // same file.
    const auto script = std::filesystem::temp_directory_path() /
                        ("opener-link-click-" + std::to_string(getpid()) + ".js");
    std::ofstream(script) << scripts_data::link_click_js;
    const std::string cases = LARKSPAN_SOURCE_DIR "/tests/unit/fixtures/opener_link_click_cases.js";
    const std::string script_path = script.string();
    const gchar* argv[] = {node_path.c_str(), cases.c_str(), script_path.c_str(), nullptr};

    gchar* out = nullptr;
    gchar* err = nullptr;
    gint status = 0;
    GError* error = nullptr;
    const bool ran = g_spawn_sync(nullptr, const_cast<gchar**>(argv), nullptr, G_SPAWN_DEFAULT,
                                  nullptr, nullptr, &out, &err, &status, &error);
    // The file is removed before any assertion, so a failure does not leave it behind.
    std::filesystem::remove(script);
    ASSERT_TRUE(ran) << (error ? error->message : "");
    const std::string output = out ? out : "";
    const std::string errors = err ? err : "";
    g_free(out);
    g_free(err);
    // Both stdout and stderr are printed on failure, so node's own report is visible.
    EXPECT_TRUE(g_spawn_check_wait_status(status, nullptr)) << output << errors;
    EXPECT_TRUE(output.starts_with("ok ")) << output << errors;
}

}  // namespace
}  // namespace larkspan::opener
