#pragma once

#include <optional>
#include <string>
#include <vector>

namespace larkspan::webview {

enum class ScriptDialogKind { alert, confirm, prompt, before_unload };

// How a script dialog is answered. No dialog is ever shown: the page gets the
// answer of a user who dismissed it at once.
struct ScriptDialogAnswer {
    // confirm: the value confirm() returns; before_unload: whether the page may
    // be left. Unused for alert and prompt.
    bool confirmed = false;
    // prompt: the text prompt() returns; none means null.
    std::optional<std::string> prompt_text;
};

// alert returns at once, confirm gives false, prompt gives null, and a page
// that asks before being unloaded is left.
ScriptDialogAnswer answer_script_dialog(ScriptDialogKind kind);

// What a file input asks for.
struct FileChooserRequest {
    bool multiple = false;
    bool directories = false;
};

// How the open dialog for a file input is set up: modal over the window, files
// (or, when the input asks for them, directories) and several of them exactly
// when the input allows it.
struct FileChooserOptions {
    bool select_multiple = false;
    bool choose_directories = false;
    bool modal = true;
};

FileChooserOptions file_chooser_options(const FileChooserRequest& request);

// What the page receives once the dialog closes: the chosen paths when the user
// confirmed a selection, nothing otherwise (an empty result cancels the request).
std::vector<std::string> file_chooser_result(bool confirmed, std::vector<std::string> chosen);

}  // namespace larkspan::webview
