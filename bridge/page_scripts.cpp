/*
 * Builds the scripts each page starts with, from script texts in scripts_data with per-page values
 * filled in through render_template. build_page_scripts returns them in a fixed order. The request
 * sender is not rendered there: render_request_sender produces it from the invoke key, and it
 * arrives through inputs.request_sender. The per-key extension script functions return texts meant
 * to be passed as extension_scripts.
 */
#include "bridge/page_scripts.hpp"

#include <boost/json/serialize.hpp>
#include <boost/json/value.hpp>

#include "bridge/template.hpp"

namespace larkspan::scripts_data {
extern const std::string_view ipc_route_js;
extern const std::string_view bootstrap_js;
extern const std::string_view request_sender_js;
extern const std::string_view metadata_js;
extern const std::string_view core_bundle_js;
extern const std::string_view freeze_prototype_js;
extern const std::string_view pattern_js;
extern const std::string_view pattern_router_js;
extern const std::string_view core_js;
extern const std::string_view event_dispatch_js;
extern const std::string_view path_values_js;
extern const std::string_view event_unregistration_js;
extern const std::string_view drag_regions_js;
extern const std::string_view print_js;
}  // namespace larkspan::scripts_data

namespace larkspan::bridge {
namespace {

namespace data = larkspan::scripts_data;

// The labels are serialized to JSON string text here, quoted and escaped, and inserted through the
// raw values.
std::string render_metadata(const PageScriptInputs& inputs) {
    TemplateValues values;
    values.raw.emplace("window_label",
                       boost::json::serialize(boost::json::value(inputs.window_label)));
    values.raw.emplace("webview_label",
                       boost::json::serialize(boost::json::value(inputs.webview_label)));
    return render_template(data::metadata_js, values);
}

std::string render_core_bundle(const PageScriptInputs& inputs) {
    TemplateValues values;
    values.json.emplace("os_name", boost::json::value(inputs.os_name));
    values.json.emplace("protocol_scheme", boost::json::value(inputs.protocol_scheme));
    // The pattern is passed inside an object, {"pattern": …}, rather than as a bare string.
    values.json.emplace("pattern", boost::json::object{{"pattern", inputs.pattern}});

    TemplateValues pieces;
    // An empty piece when freeze_prototype is false, so the bundle's slot is filled either way.
    pieces.raw.emplace("freeze_prototype",
                       inputs.freeze_prototype ? std::string(data::freeze_prototype_js) : "");
    // pattern_js, pattern_router_js and core_js are all rendered with the same values before being
    // placed into core_bundle_js.
    pieces.raw.emplace("pattern_script", render_template(data::pattern_js, values));
    pieces.raw.emplace("pattern_router", render_template(data::pattern_router_js, values));
    pieces.raw.emplace("core_script", render_template(data::core_js, values));
    pieces.raw.emplace("event_dispatch_script", std::string(data::event_dispatch_js));
    return render_template(data::core_bundle_js, pieces);
}

// Each extension script runs in a function of its own, so its names stay
// out of the page's global scope. The line break keeps a trailing line
// comment from swallowing the closing brace.
std::string wrap_extension_script(std::string_view script) {
    std::string out = "(function () { ";
    out += script;
    // For script "x() // done", the added line break ends the comment, giving "(function () { x()
    // // done\n })();".
    if (!script.ends_with('\n')) out += '\n';
    out += " })();";
    return out;
}

}  // namespace

std::string render_request_sender(std::string_view invoke_key) {
    TemplateValues values;
    // The key goes in as a JSON string value.
    values.json.emplace("invoke_key", boost::json::value(invoke_key));
    return render_template(data::request_sender_js, values);
}

std::vector<InitScript> build_page_scripts(const PageScriptInputs& inputs) {
    std::vector<InitScript> scripts;
    // Five fixed scripts, pushed below, plus one per extension script.
    scripts.reserve(5 + inputs.extension_scripts.size());
    scripts.push_back({std::string(data::ipc_route_js)});
    scripts.push_back({std::string(data::bootstrap_js)});
    // Taken as given; callers fill it with render_request_sender's output.
    scripts.push_back({inputs.request_sender});
    scripts.push_back({render_metadata(inputs)});
    scripts.push_back({render_core_bundle(inputs)});
    // Extension scripts follow the five fixed ones, each wrapped and kept in input order.
    for (const auto& script : inputs.extension_scripts) {
        scripts.push_back({wrap_extension_script(script)});
    }
    return scripts;
}

std::string_view path_extension_script() {
    // Rendered once on first call, with "/" and ":" fixed as separator and delimiter. The returned
    // view refers to this static string and stays valid for the program's lifetime.
    static const std::string script = [] {
        TemplateValues values;
        values.json.emplace("sep", "/");
        values.json.emplace("delimiter", ":");
        return render_template(data::path_values_js, values);
    }();
    return script;
}

// Returned unrendered; the view refers to the script data itself.
std::string_view event_extension_script() {
    return data::event_unregistration_js;
}
std::string_view window_extension_script() {
    return data::drag_regions_js;
}
std::string_view webview_extension_script() {
    return data::print_js;
}

}  // namespace larkspan::bridge
