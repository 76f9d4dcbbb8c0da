#pragma once

#include <functional>
#include <map>
#include <string>
#include <string_view>

#include <boost/json/value.hpp>

namespace larkspan::bridge {

// Values for the placeholders of a page script.
struct TemplateValues {
    // Fills `__TEMPLATE_<name>__` with the value as JSON, read by JSON.parse.
    std::map<std::string, boost::json::value, std::less<>> json;
    // Fills `__RAW_<name>__` with the text as it is.
    std::map<std::string, std::string, std::less<>> raw;
};

// Completes a page script. A placeholder is its prefix, a name of letters,
// digits and single underscores, and "__". Placeholders without a value are
// left as they stand, and inserted values are never scanned again, so a
// value cannot bring in placeholders of its own.
std::string render_template(std::string_view text, const TemplateValues& values);

}  // namespace larkspan::bridge
