#pragma once

#include <string>
#include <vector>

namespace larkspan::webview {

// The spell-checking languages for the user's locale names, most preferred
// first, as the toolkit lists them ("de_DE.UTF-8", "de_DE", "de", "C"):
// codeset and modifier dropped ("de_DE"), the C and POSIX locales left out,
// each language once. Dictionaries that the system lacks are skipped by the
// engine; an empty list leaves the engine's default.
std::vector<std::string> spelling_languages(const std::vector<std::string>& locale_names);

}  // namespace larkspan::webview
