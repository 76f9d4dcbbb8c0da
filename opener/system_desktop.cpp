/*
 * Provides the real Desktop, which forwards open to launch and reveal to reveal_items over a
 * shared DesktopServices. system_desktop returns it behind the abstract interface, so tests can
 * pass another Desktop to the builder instead.
 */
#include "opener/desktop.hpp"
#include "opener/file_viewer.hpp"
#include "opener/launcher.hpp"

namespace larkspan::opener {
namespace {

class SystemDesktop final : public Desktop {
  public:
    explicit SystemDesktop(std::shared_ptr<platform::DesktopServices> services)
        : services_(std::move(services)) {}

    Result<void> open(const std::string& target,
                      const std::optional<std::string>& program) override {
        return launch(*services_, target, program);
    }
    Result<void> reveal(const std::vector<std::string>& canonical_paths) override {
        return reveal_items(*services_, canonical_paths);
    }

  private:
    // Shared ownership keeps the services alive for as long as any holder of this desktop exists.
    std::shared_ptr<platform::DesktopServices> services_;
};

}  // namespace

std::shared_ptr<Desktop> system_desktop(std::shared_ptr<platform::DesktopServices> services) {
    return std::make_shared<SystemDesktop>(std::move(services));
}

}  // namespace larkspan::opener
