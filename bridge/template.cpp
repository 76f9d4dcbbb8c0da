#include "bridge/template.hpp"

#include "bridge/json_literal.hpp"

#include <optional>

#include <boost/json/serialize.hpp>

namespace larkspan::bridge {
namespace {

constexpr std::string_view json_prefix = "__TEMPLATE_";
constexpr std::string_view raw_prefix = "__RAW_";
constexpr std::string_view terminator = "__";

bool is_name_char(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// The name of a placeholder whose prefix ends just before `text`: the
// characters up to the first "__", all of them name characters.
std::optional<std::string_view> placeholder_name(std::string_view text) {
    const auto end = text.find(terminator);
    if (end == 0 || end == std::string_view::npos) return std::nullopt;
    const auto name = text.substr(0, end);
    for (char c : name) {
        if (!is_name_char(c)) return std::nullopt;
    }
    return name;
}

// The text for one placeholder starting at `text`, and its length; nothing
// when `text` does not start with a placeholder that has a value.
struct Replacement {
    std::string text;
    std::size_t length = 0;
};

std::optional<Replacement> replacement_at(std::string_view text, const TemplateValues& values) {
    const bool is_json = text.starts_with(json_prefix);
    if (!is_json && !text.starts_with(raw_prefix)) return std::nullopt;
    const auto prefix_length = is_json ? json_prefix.size() : raw_prefix.size();
    const auto name = placeholder_name(text.substr(prefix_length));
    if (!name) return std::nullopt;
    const auto length = prefix_length + name->size() + terminator.size();
    if (is_json) {
        const auto found = values.json.find(*name);
        if (found == values.json.end()) return std::nullopt;
        return Replacement{json_parse_literal(boost::json::serialize(found->second)), length};
    }
    const auto found = values.raw.find(*name);
    if (found == values.raw.end()) return std::nullopt;
    return Replacement{found->second, length};
}

}  // namespace

std::string render_template(std::string_view text, const TemplateValues& values) {
    std::string out;
    out.reserve(text.size());
    std::size_t pos = 0;
    while (pos < text.size()) {
        const auto next = text.find(terminator, pos);
        if (next == std::string_view::npos) break;
        out.append(text, pos, next - pos);
        if (auto replacement = replacement_at(text.substr(next), values)) {
            out += replacement->text;
            pos = next + replacement->length;
        } else {
            out += text[next];
            pos = next + 1;
        }
    }
    out.append(text.substr(pos));
    return out;
}

}  // namespace larkspan::bridge
