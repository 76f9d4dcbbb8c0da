#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include <boost/json/value.hpp>

#include "base/error.hpp"
#include "bridge/command_args.hpp"
#include "platform/port.hpp"

namespace larkspan::shell {
class Shell;
struct Invocation;
}  // namespace larkspan::shell

// What the window and webview commands share: the window a call is about and
// the JSON forms of positions, sizes and monitors.
namespace larkspan::extensions {

// The optional "label" of a window or webview command: absent or null means
// the window that asked.
struct TargetArgs {
    std::optional<std::string> label;
    static auto keys() { return std::tuple{bridge::arg("label", &TargetArgs::label)}; }
};

// The window named by `label`, or the calling window; fails with `missing`
// when no open window has that label. Main thread.
Result<platform::Window*> target_window(shell::Shell& shell, const shell::Invocation& call,
                                        const std::optional<std::string>& label,
                                        std::string_view missing = "window not found");

// The labels of the open windows, in the order the configuration lists them.
// Main thread.
std::vector<std::string> open_window_labels(shell::Shell& shell);

// {"x","y"} and {"width","height"}.
boost::json::value position_json(const platform::PhysicalPosition& position);
boost::json::value size_json(const platform::PhysicalSize& size);
// {"name","position","size","scaleFactor","workArea":{"position","size"}};
// a monitor without a name has a null one.
boost::json::value monitor_json(const platform::Monitor& monitor);
// A scale factor: a whole number as an integer, otherwise as a fraction.
boost::json::value scale_json(double scale);

}  // namespace larkspan::extensions
