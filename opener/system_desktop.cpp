#include "opener/desktop.hpp"
#include "opener/file_viewer.hpp"
#include "opener/launcher.hpp"

namespace larkspan::opener {
namespace {

class SystemDesktop final : public Desktop {
  public:
    Result<void> open(const std::string& target,
                      const std::optional<std::string>& program) override {
        return launch(target, program);
    }
    Result<void> reveal(const std::vector<std::string>& canonical_paths) override {
        return show_in_file_manager(canonical_paths);
    }
};

}  // namespace

std::shared_ptr<Desktop> system_desktop() {
    return std::make_shared<SystemDesktop>();
}

}  // namespace larkspan::opener
