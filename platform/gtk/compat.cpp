/*
 * Reads a script message's text through the deprecated result API, with deprecation warnings
 * silenced only around that one call.
 */
#include "platform/gtk/compat.hpp"

#include "platform/glib_ptr.hpp"

namespace larkspan::platform::gtk {

std::optional<std::string> script_message_string(WebKitJavascriptResult* result) {
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    JSCValue* value = webkit_javascript_result_get_js_value(result);
    G_GNUC_END_IGNORE_DEPRECATIONS
    if (!value || !jsc_value_is_string(value)) return std::nullopt;
    const GMemoryPtr<char> text(jsc_value_to_string(value));
    // A null conversion becomes an empty string.
    return std::string(text ? text.get() : "");
}

}  // namespace larkspan::platform::gtk
