/*
 * Checks how page scripts are assembled: render_template and json_parse_literal turn placeholders
 * into script text, and build_page_scripts turns PageScriptInputs into an ordered list of
 * InitScript entries. The node tests write those entries to files, parse each one, and then drive
 * them in a simulated page through a harness script. sample_values and sample_inputs give every
 * test the same inputs, and a test that changes them works on its own copy. The node tests skip
 * when node is not on PATH.
 */
#include <ostream>

#include <gtest/gtest.h>

#include <glib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>

#include <boost/json/object.hpp>
#include <boost/json/serialize.hpp>

#include "bridge/event_calls.hpp"
#include "bridge/json_literal.hpp"
#include "bridge/page_scripts.hpp"
#include "bridge/template.hpp"

namespace larkspan::bridge {
namespace {

// A made-up key in the invoke key's alphabet; the real one is never used in tests.
constexpr std::string_view test_key = "Tq7#kP$e2X!v9w:Bz.0R";

bool contains(std::string_view text, std::string_view part) {
    return text.find(part) != std::string_view::npos;
}

// Counts matches by restarting the search one past each hit, so overlapping ones count too: "aa"
// in "aaa" gives 2.
std::size_t count(std::string_view text, std::string_view part) {
    std::size_t n = 0;
    for (auto pos = text.find(part); pos != std::string_view::npos; pos = text.find(part, pos + 1))
        ++n;
    return n;
}

struct RenderCase {
    std::string_view name;
    std::string_view text;
    std::string_view expected;
};

// Lets gtest print a failing case by its name instead of its bytes.
void PrintTo(const RenderCase& c, std::ostream* os) {
    *os << c.name;
}

// JSON values are expected to come out wrapped in JSON.parse literals and raw values verbatim;
// sneaky holds placeholder text to show that inserted text is not searched again.
TemplateValues sample_values() {
    TemplateValues values;
    values.json.emplace("os_name", "linux");
    values.json.emplace("tricky", R"(it's a \ "x")");
    values.json.emplace("pattern", boost::json::object{{"pattern", "brownfield"}});
    values.json.emplace("count", 3);
    values.raw.emplace("label", R"("main")");
    values.raw.emplace("sneaky", "__RAW_label__ and __TEMPLATE_os_name__");
    return values;
}

class PageScriptsTemplate : public ::testing::TestWithParam<RenderCase> {};

TEST_P(PageScriptsTemplate, Renders) {
    EXPECT_EQ(render_template(GetParam().text, sample_values()), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PageScriptsTemplate,
    ::testing::Values(
        RenderCase{"JsonString", "const os = __TEMPLATE_os_name__;",
                   R"(const os = JSON.parse('"linux"');)"},
        RenderCase{"QuoteAndBackslashEscaped", "__TEMPLATE_tricky__",
                   R"(JSON.parse('"it\'s a \\\\ \\"x\\""'))"},
        RenderCase{"Object", "__TEMPLATE_pattern__", R"(JSON.parse('{"pattern":"brownfield"}'))"},
        RenderCase{"Number", "[__TEMPLATE_count__]", "[JSON.parse('3')]"},
        RenderCase{"RawUnchanged", "{ label: __RAW_label__ }", R"({ label: "main" })"},
        RenderCase{"EveryOccurrence", "__RAW_label__+__TEMPLATE_count__+__RAW_label__",
                   R"("main"+JSON.parse('3')+"main")"},
        RenderCase{"InsertedTextNotRescanned", "__RAW_sneaky__",
                   "__RAW_label__ and __TEMPLATE_os_name__"},
        RenderCase{"UnknownNameKept", "__TEMPLATE_missing__ __RAW_missing__",
                   "__TEMPLATE_missing__ __RAW_missing__"},
        RenderCase{"PrefixWithoutTerminatorKept", "__TEMPLATE_os_name", "__TEMPLATE_os_name"},
        RenderCase{"EmptyNameKept", "__TEMPLATE___RAW_label__", R"(__TEMPLATE_"main")"},
        RenderCase{"NameStopsAtFirstDoubleUnderscore", "__RAW_label___x", R"("main"_x)"},
        RenderCase{"ExtraLeadingUnderscore", "___RAW_label__", R"(_"main")"},
        RenderCase{"InvalidNameCharacterKept", "__RAW_la-bel__", "__RAW_la-bel__"},
        RenderCase{"OtherDoubleUnderscoreNamesKept", "window.__KAVRA_INTERNALS__",
                   "window.__KAVRA_INTERNALS__"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PageScriptsTemplate, JsonParseLiteralEscapesOnlyBackslashAndQuote) {
    EXPECT_EQ(json_parse_literal(R"({"a":"b'c\\d\n"})"), R"(JSON.parse('{"a":"b\'c\\\\d\\n"}'))");
}

// The request sender is rendered with the made-up key, and the first extension script is a plain
// statement beside the four built-in ones.
PageScriptInputs sample_inputs() {
    PageScriptInputs inputs;
    inputs.request_sender = render_request_sender(test_key);
    inputs.window_label = "main";
    inputs.webview_label = "main";
    inputs.extension_scripts = {
        "window.linkClickInstalled = true;\n",   std::string(path_extension_script()),
        std::string(event_extension_script()),   std::string(window_extension_script()),
        std::string(webview_extension_script()),
    };
    return inputs;
}

TEST(PageScriptsList, EntriesComeInInstallationOrder) {
    const auto inputs = sample_inputs();
    const auto scripts = build_page_scripts(inputs);
    // Five fixed entries come first, then one per extension script.
    ASSERT_EQ(scripts.size(), 5 + inputs.extension_scripts.size());

    const std::string_view first_marker[] = {
        "Object.defineProperty(window, 'ipc'",
        "Object.defineProperty(window, 'isKavra'",
        "Object.defineProperty(internals, 'postMessage'",
        "Object.defineProperty(window.__KAVRA_INTERNALS__, 'metadata'",
        "__kavraDeepFreeze",
    };
    for (std::size_t i = 0; i < std::size(first_marker); ++i) {
        EXPECT_TRUE(contains(scripts[i].source, first_marker[i])) << "entry " << i;
    }
    // The request sender is passed through unchanged as entry 2.
    EXPECT_EQ(scripts[2].source, inputs.request_sender);

    for (std::size_t i = 0; i < inputs.extension_scripts.size(); ++i) {
        const auto& script = inputs.extension_scripts[i];
        // Each extension script is wrapped in its own immediately called function.
        EXPECT_EQ(scripts[5 + i].source, "(function () { " + script + " })();")
            << "entry " << 5 + i;
    }
}

TEST(PageScriptsList, CoreBundleHoldsItsPiecesInOrderInsideOneFunction) {
    const auto bundle = build_page_scripts(sample_inputs())[4].source;
    const std::string_view pieces[] = {
        "__KAVRA_PATTERN__",
        "Object.defineProperty(internals, 'ipc'",
        "convertFileSrc",
        "__internal_unstable_listeners_function_id__",
    };
    // Starting at 0 with a strict comparison means the first piece may not open the bundle, and
    // each later piece must come after the one before it.
    std::size_t last = 0;
    for (auto piece : pieces) {
        const auto pos = bundle.find(piece);
        ASSERT_NE(pos, std::string::npos) << piece;
        EXPECT_GT(pos, last) << piece;
        last = pos;
    }
    // The close of one immediately called function must be the bundle's last text.
    EXPECT_TRUE(bundle.ends_with("})();\n"));
}

TEST(PageScriptsList, FreezePrototypeSlotFollowsTheSwitch) {
    auto inputs = sample_inputs();
    // The slot is empty unless freeze_prototype is set, and when set it must come before the deep
    // freeze.
    EXPECT_FALSE(contains(build_page_scripts(inputs)[4].source, "Object.freeze(Object.prototype)"));
    inputs.freeze_prototype = true;
    const auto bundle = build_page_scripts(inputs)[4].source;
    const auto freeze = bundle.find("Object.freeze(Object.prototype)");
    ASSERT_NE(freeze, std::string::npos);
    EXPECT_LT(freeze, bundle.find("__kavraDeepFreeze"));
}

TEST(PageScriptsList, TemplateValuesAreFilledIn) {
    auto inputs = sample_inputs();
    // Labels with quote characters show they go in as JSON strings: the single quote stays and the
    // double quote is escaped.
    inputs.window_label = "win'dow";
    inputs.webview_label = R"(we"b)";
    const auto scripts = build_page_scripts(inputs);
    EXPECT_TRUE(contains(scripts[3].source, R"(currentWindow: { label: "win'dow" })"));
    EXPECT_TRUE(contains(scripts[3].source, R"(currentWebview: { label: "we\"b" })"));

    const auto& bundle = scripts[4].source;
    EXPECT_TRUE(contains(bundle, R"(JSON.parse('{"pattern":"brownfield"}'))"));
    EXPECT_TRUE(contains(bundle, R"(const osName = JSON.parse('"linux"');)"));
    EXPECT_TRUE(contains(bundle, R"(const protocolScheme = JSON.parse('"http"');)"));
    EXPECT_TRUE(contains(path_extension_script(), R"(sep: JSON.parse('"/"'))"));
    EXPECT_TRUE(contains(path_extension_script(), R"(delimiter: JSON.parse('":"'))"));

    // Each entry must be non-empty, limited to the main frame and free of any unfilled
    // placeholder.
    for (std::size_t i = 0; i < scripts.size(); ++i) {
        EXPECT_FALSE(scripts[i].source.empty()) << "entry " << i;
        EXPECT_TRUE(scripts[i].main_frame_only) << "entry " << i;
        EXPECT_FALSE(contains(scripts[i].source, "__TEMPLATE_")) << "entry " << i;
        EXPECT_FALSE(contains(scripts[i].source, "__RAW_")) << "entry " << i;
    }
}

TEST(PageScriptsList, ExtensionScriptEndingInALineCommentStillCloses) {
    auto inputs = sample_inputs();
    inputs.extension_scripts = {"run(); // done"};
    // A newline goes before the closing text, so a trailing line comment cannot swallow it.
    EXPECT_EQ(build_page_scripts(inputs)[5].source, "(function () { run(); // done\n })();");
}

// The key is a local constant of the request sender: it occurs once, in that
// constant, and nowhere else in the list.
TEST(PageScriptsList, InvokeKeyOnlyInTheRequestSendersConstant) {
    const auto scripts = build_page_scripts(sample_inputs());
    // Plain formatting matches the rendered literal here because the key holds no quote or
    // backslash to escape.
    const auto declaration = fmt::format("const invokeKey = JSON.parse('\"{}\"');", test_key);
    EXPECT_EQ(count(scripts[2].source, test_key), 1u);
    EXPECT_TRUE(contains(scripts[2].source, declaration));
    for (std::size_t i = 0; i < scripts.size(); ++i) {
        if (i == 2) continue;
        EXPECT_FALSE(contains(scripts[i].source, test_key)) << "entry " << i;
    }
}

// Runs a program with an argument vector; the exit status and its output.
struct ProgramRun {
    bool exited_zero = false;
    std::string output;
};

// Takes argv by value so the char pointers into its strings stay valid during the call. Without a
// search-path flag, argv[0] must be a path. If the spawn fails, exited_zero stays false and output
// holds the error message; otherwise output is stdout followed by stderr.
ProgramRun run_program(std::vector<std::string> argv) {
    std::vector<char*> args;
    for (auto& arg : argv) args.push_back(arg.data());
    args.push_back(nullptr);
    gchar* out = nullptr;
    gchar* err = nullptr;
    gint status = 0;
    GError* error = nullptr;
    ProgramRun run;
    if (!g_spawn_sync(nullptr, args.data(), nullptr, G_SPAWN_DEFAULT, nullptr, nullptr, &out, &err,
                      &status, &error)) {
        run.output = error->message;
        g_error_free(error);
        return run;
    }
    // True only for a normal exit with status 0.
    run.exited_zero = g_spawn_check_wait_status(status, nullptr);
    run.output = std::string(out ? out : "") + (err ? err : "");
    g_free(out);
    g_free(err);
    return run;
}

class PageScriptsNode : public ::testing::Test {
  protected:
    void SetUp() override {
        gchar* node = g_find_program_in_path("node");
        if (!node) GTEST_SKIP() << "node is not installed";
        // Keeps the full path found on PATH, which run_program needs as argv[0].
        node_ = node;
        g_free(node);
        dir_ = std::filesystem::temp_directory_path() /
               fmt::format("page_scripts_test_{}", static_cast<long>(getpid()));
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override {
        // A skip in SetUp still runs TearDown before dir_ is set, hence the empty check.
        if (!dir_.empty()) std::filesystem::remove_all(dir_);
    }

    // Writes the entries as 00.js, 01.js, … and returns their paths.
    std::vector<std::string> write_entries(const std::vector<InitScript>& scripts) {
        std::vector<std::string> paths;
        for (std::size_t i = 0; i < scripts.size(); ++i) {
            // Two-digit names sort in entry order for up to 100 entries.
            const auto path = dir_ / fmt::format("{:02}.js", i);
            std::ofstream(path) << scripts[i].source;
            paths.push_back(path.string());
        }
        return paths;
    }

    std::string node_;
    std::filesystem::path dir_;
};

TEST_F(PageScriptsNode, EveryEntryParses) {
    auto inputs = sample_inputs();
    inputs.freeze_prototype = true;
    for (const auto& path : write_entries(build_page_scripts(inputs))) {
        // node --check parses each file without running it; freeze_prototype is set so the
        // optional slot is parsed too.
        const auto run = run_program({node_, "--check", path});
        EXPECT_TRUE(run.exited_zero) << path << "\n" << run.output;
    }
}

// Loads the real entries into a simulated page and drives them: globals,
// requests on both routes, fallback, events, drag regions and print.
TEST_F(PageScriptsNode, BehavesInASimulatedPage) {
    // Writes the entries into dir_ for the harness; the returned paths are not needed.
    write_entries(build_page_scripts(sample_inputs()));
    // The shell's own event calls, which the harness runs against the entries.
    const std::string quoted = "it's \"q\"\\</script>";
    const std::uint32_t resize_ids[] = {3, 4};
    const std::uint32_t quoted_ids[] = {5};
    const boost::json::object calls{
        {"register", listener_registration_call("kavra://resize", 3, 4242)},
        {"deliver",
         event_delivery_call("kavra://resize", R"({"width":800,"height":600})", resize_ids)},
        {"registerQuoted", listener_registration_call(quoted, 5, 4243)},
        {"deliverQuoted", event_delivery_call(quoted, "[1]", quoted_ids)},
    };
    std::ofstream(dir_ / "shell_calls.json") << boost::json::serialize(calls);
    // Each call is a JavaScript expression: the event name as a JSON string, then the numbers in
    // the order given, or the payload as raw JSON followed by the ids as an array.
    EXPECT_EQ(calls.at("register").as_string(),
              R"(window.__KAVRA_INTERNALS__?.events?.register("kavra://resize",3,4242))");
    EXPECT_EQ(calls.at("deliver").as_string(),
              R"(window.__KAVRA_INTERNALS__?.events?.deliver("kavra://resize",)"
              R"({"width":800,"height":600},[3,4]))");
    const auto harness = std::string(LARKSPAN_SOURCE_DIR) + "/tests/unit/page_scripts_harness.js";
    // The harness gets the folder and the key; its exit status decides the test, and its output is
    // shown on failure.
    const auto run = run_program({node_, harness, dir_.string(), std::string(test_key)});
    EXPECT_TRUE(run.exited_zero) << run.output;
}

}  // namespace
}  // namespace larkspan::bridge
