#pragma once

#include <cctype>
#include <cstddef>
#include <string>
#include <string_view>

namespace larkspan::testing_support {

// A parameterised case's name made from readable text: letters and digits are
// kept, every other run of characters becomes one '_', and the case's index
// ends the name, so two cases with the same text stay distinct.
inline std::string case_name(std::string_view text, std::size_t index) {
    std::string name;
    bool gap = false;
    for (unsigned char c : text) {
        if (std::isalnum(c)) {
            if (gap && !name.empty()) name.push_back('_');
            name.push_back(static_cast<char>(c));
            gap = false;
        } else {
            gap = true;
        }
        if (name.size() >= 60) break;
    }
    if (!name.empty()) name.push_back('_');
    name.append(std::to_string(index));
    return name;
}

}  // namespace larkspan::testing_support
