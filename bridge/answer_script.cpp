/*
 * Turns a command's answer into one script call that hands the value to a page callback on the
 * post-message route. Long JSON objects and arrays go through json_parse_literal, bytes are
 * spelled as a JSON array of numbers, and a JSON success that fails json_syntax_error is sent to
 * the error callback instead.
 */
#include "bridge/answer_script.hpp"

#include <fmt/format.h>

#include "bridge/json_literal.hpp"
#include "bridge/json_validate.hpp"

namespace larkspan::bridge {

namespace {

// Shorter object and array texts are cheaper as literals.
constexpr std::size_t json_parse_threshold = 10240;
// The engine's limit on one string; beyond it the literal form is used.
constexpr std::size_t max_json_parse_length = 1073741822;

}  // namespace

std::string run_callback_script(std::uint32_t id, std::string_view value_js) {
    return fmt::format("window.__KAVRA_INTERNALS__.runCallback({}, {})", id, value_js);
}

std::string json_value_script(std::string json_text) {
    // Only objects and arrays over 10240 bytes take the literal form: a 20000-byte "[…]" text is
    // wrapped, while a 20000-byte string or number text stays as it is.
    if (json_text.size() > json_parse_threshold &&
        (json_text.starts_with('{') || json_text.starts_with('['))) {
        std::string literal = json_parse_literal(json_text);
        // A literal that reaches the engine limit is dropped and the plain text is used instead.
        if (literal.size() < max_json_parse_length) return literal;
    }
    return json_text;
}

std::string bytes_as_json_array(std::string_view bytes) {
    std::string out;
    // Each byte takes at most three digits plus a comma, so four per byte plus the two brackets
    // bounds the output and avoids regrowth.
    out.reserve(bytes.size() * 4 + 2);
    out.push_back('[');
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (i != 0) out.push_back(',');
        // The cast makes byte 0xFF print as 255 rather than -1.
        fmt::format_to(std::back_inserter(out), "{}", static_cast<unsigned char>(bytes[i]));
    }
    out.push_back(']');
    return out;
}

std::string answer_script(Answer answer, std::uint32_t callback, std::uint32_t error) {
    switch (answer.kind) {
        case Answer::Kind::json: {
            if (auto message = json_syntax_error(answer.data)) {
                return run_callback_script(error, Answer::error(*message).data);
            }
            return run_callback_script(callback, json_value_script(std::move(answer.data)));
        }
        case Answer::Kind::bytes:
            return run_callback_script(callback,
                                       json_value_script(bytes_as_json_array(answer.data)));
        case Answer::Kind::failure:
            return run_callback_script(error, json_value_script(std::move(answer.data)));
    }
    // Reached only for a kind outside the three enumerators; it yields an empty script.
    return {};
}

}  // namespace larkspan::bridge
