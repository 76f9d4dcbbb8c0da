/*
 * Checks a window label character by character and returns a fixed error for any character that is
 * not allowed.
 */
#include "config/labels.hpp"

#include <glib.h>

namespace larkspan::config {

Result<void> check_label(std::string_view label) {
    const char* end = label.data() + label.size();
    bool valid = g_utf8_validate(label.data(), static_cast<gssize>(label.size()), nullptr);
    // Decoding starts only when the whole text is valid UTF-8, and an empty label passes.
    for (const char* p = label.data(); valid && p < end; p = g_utf8_next_char(p)) {
        gunichar c = g_utf8_get_char(p);
        // Alphanumeric is Unicode-wide, so "é" passes.
        valid = g_unichar_isalnum(c) || c == '-' || c == '/' || c == ':' || c == '_';
    }
    if (!valid) {
        return fail(
            "runtime error: Window labels must only include alphanumeric characters, `-`, `/`, "
            "`:` and `_`.");
    }
    return {};
}

}  // namespace larkspan::config
