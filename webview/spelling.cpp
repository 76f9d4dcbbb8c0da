/*
 * Reduces locale names to spelling languages by cutting the codeset and modifier, rejecting
 * anything not shaped like a language tag, and keeping the first occurrence of each in input
 * order.
 */
#include "webview/spelling.hpp"

#include <algorithm>
#include <cctype>

namespace larkspan::webview {

namespace {

// "de_DE.UTF-8@euro" → "de_DE"; empty for anything that is no language tag.
std::string language_of(const std::string& name) {
    std::string language = name.substr(0, name.find_first_of(".@"));
    if (language == "C" || language == "POSIX") return {};
    const std::size_t letters = language.find('_');
    const std::string code = language.substr(0, letters);
    // The part before '_' must be two or three lowercase letters: "de_DE" passes with "de", while
    // "English_US" fails.
    if (code.size() < 2 || code.size() > 3) return {};
    const auto is_lower = [](char c) { return c >= 'a' && c <= 'z'; };
    if (!std::all_of(code.begin(), code.end(), is_lower)) return {};
    const auto is_tag = [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_';
    };
    if (!std::all_of(language.begin(), language.end(), is_tag)) return {};
    return language;
}

}  // namespace

std::vector<std::string> spelling_languages(const std::vector<std::string>& locale_names) {
    std::vector<std::string> languages;
    for (const std::string& name : locale_names) {
        std::string language = language_of(name);
        if (language.empty()) continue;
        // A duplicate keeps its first, most preferred position: "de_DE.UTF-8" followed by "de_DE"
        // gives a single "de_DE".
        if (std::find(languages.begin(), languages.end(), language) != languages.end()) continue;
        languages.push_back(std::move(language));
    }
    return languages;
}

}  // namespace larkspan::webview
