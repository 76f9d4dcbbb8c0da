/*
 * Turns the settings portal's color-scheme number into a ColorScheme and decides the prefer-dark
 * flag, falling back to the toolkit's value when the desktop states no preference.
 */
#include "platform/color_scheme.hpp"

namespace larkspan::platform {

std::optional<ColorScheme> color_scheme_from_portal(std::uint32_t value) {
    switch (value) {
        case 0:
            return ColorScheme::no_preference;
        case 1:
            return ColorScheme::prefer_dark;
        case 2:
            return ColorScheme::prefer_light;
        default:
            // A number above 2 gives no value, and the caller then ignores the answer.
            return std::nullopt;
    }
}

bool prefer_dark(ColorScheme scheme, bool toolkit_default) {
    switch (scheme) {
        case ColorScheme::prefer_dark:
            return true;
        case ColorScheme::prefer_light:
            return false;
        case ColorScheme::no_preference:
            break;
    }
    return toolkit_default;
}

}  // namespace larkspan::platform
