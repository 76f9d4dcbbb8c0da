#pragma once

#include <cstdint>
#include <optional>

namespace larkspan::platform {

// The desktop's light or dark preference, as the settings portal publishes it
// under org.freedesktop.appearance color-scheme.
enum class ColorScheme { no_preference, prefer_dark, prefer_light };

// The portal's number (0, 1, 2); any other value is no answer at all.
std::optional<ColorScheme> color_scheme_from_portal(std::uint32_t value);

// What the toolkit's prefer-dark flag becomes: the desktop's choice when it
// has one, else the value the user's own toolkit settings gave at start.
bool prefer_dark(ColorScheme scheme, bool toolkit_default);

}  // namespace larkspan::platform
