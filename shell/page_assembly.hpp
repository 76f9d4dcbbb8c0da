#pragma once

#include <string>
#include <vector>

#include "shell/app_shell.hpp"

namespace larkspan::shell {

class BridgeHost;

// The product's pages: the bridge's scheme and script message handler
// ("ipc"), answered by the bridge; the asset scheme ("kavra"), answered from
// the asset table in the name of the window's start origin; and the scripts
// every page starts with: the request sender, the bridge's own and each
// extension's. The window-level reports go on to the shell.
class PageAssembly final : public PageServer {
  public:
    PageAssembly(AppShell& shell, BridgeHost& bridge, std::string request_sender);

    std::vector<platform::SchemeSpec> schemes() const override;
    std::string message_handler() const override;
    std::vector<platform::UserScript> page_scripts(const std::string& label) override;

    void on_scheme_request(const std::string& label, const std::string& scheme, HttpRequest request,
                           platform::SchemeBody body, platform::SchemeResponder respond) override;
    void on_script_message(const std::string& label, std::string message,
                           std::string page_url) override;
    void on_page_committed(const std::string& label) override;
    void on_web_process_terminated(const std::string& label) override;
    void on_window_event(const std::string& label, const WindowEvent& event) override;

  private:
    // The origin that every asset answer of window `label` names: that of
    // its start URL, or "null".
    std::string asset_origin(const std::string& label) const;

    AppShell& shell_;
    BridgeHost& bridge_;
    const std::string request_sender_;
    const std::string base_url_;
};

}  // namespace larkspan::shell
