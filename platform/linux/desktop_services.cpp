// The desktop services of a freedesktop session on Linux: programs started
// with fork and exec, files shown by the FileManager1 service.
#include "platform/linux/file_manager.hpp"
#include "platform/linux/process.hpp"
#include "platform/port.hpp"

namespace larkspan::platform {
namespace {

class LinuxDesktopServices final : public DesktopServices {
  public:
    Result<void> start_detached(const std::vector<std::string>& argv) override {
        return linux_desktop::spawn_detached(argv);
    }
    Result<int> run_to_exit(const std::vector<std::string>& argv) override {
        return linux_desktop::run_to_exit(argv);
    }
    Result<bool> show_in_file_manager(const std::vector<std::string>& canonical_paths) override {
        return linux_desktop::show_in_file_manager(canonical_paths);
    }
};

}  // namespace

std::shared_ptr<DesktopServices> make_desktop_services() {
    return std::make_shared<LinuxDesktopServices>();
}

}  // namespace larkspan::platform
