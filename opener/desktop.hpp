#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/error.hpp"
#include "platform/port.hpp"

namespace larkspan::opener {

// What the opener asks of the desktop, in its own terms. Called from worker
// threads.
class Desktop {
  public:
    virtual ~Desktop() = default;

    // Hands a URL or path to its handler, or to `program` when one is named.
    virtual Result<void> open(const std::string& target,
                              const std::optional<std::string>& program) = 0;

    // Shows existing, canonical paths selected in the file manager.
    virtual Result<void> reveal(const std::vector<std::string>& canonical_paths) = 0;
};

// The real desktop: `xdg-open` (or the program) and the file manager, through
// the platform's desktop services.
std::shared_ptr<Desktop> system_desktop(std::shared_ptr<platform::DesktopServices> services);

}  // namespace larkspan::opener
