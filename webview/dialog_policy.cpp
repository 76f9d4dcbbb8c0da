/*
 * Gives fixed answers to page dialogs: every script dialog is answered at once without text, and
 * file chooser options and results come straight from the request and the user's choice.
 */
#include "webview/dialog_policy.hpp"

namespace larkspan::webview {

ScriptDialogAnswer answer_script_dialog(ScriptDialogKind kind) {
    switch (kind) {
        case ScriptDialogKind::alert:
        case ScriptDialogKind::confirm:
        case ScriptDialogKind::prompt:
            return ScriptDialogAnswer{.confirmed = false, .prompt_text = std::nullopt};
        case ScriptDialogKind::before_unload:
            return ScriptDialogAnswer{.confirmed = true, .prompt_text = std::nullopt};
    }
    // Reached only for a value outside the listed kinds; it returns a default-constructed answer.
    return {};
}

FileChooserOptions file_chooser_options(const FileChooserRequest& request) {
    return FileChooserOptions{.select_multiple = request.multiple,
                              .choose_directories = request.directories,
                              .modal = true};
}

std::vector<std::string> file_chooser_result(bool confirmed, std::vector<std::string> chosen) {
    if (!confirmed) return {};
    return chosen;
}

}  // namespace larkspan::webview
