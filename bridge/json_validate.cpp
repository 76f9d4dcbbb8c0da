/*
 * Checks JSON syntax without building a value, by running Boost.JSON's basic_parser with a handler
 * that accepts and discards every event. json_syntax_error feeds the whole text in one write_some
 * call. It turns a parser error, or input left over after a complete value, into the parser's
 * message.
 */
#include "bridge/json_validate.hpp"

#include <cstddef>
#include <cstdint>

#include <boost/json/basic_parser_impl.hpp>

namespace larkspan::bridge {

namespace {

// Accepts every event; only the parser's own checks matter.
struct NullHandler {
    // Size limits at the largest size_t, so that none of them is what rejects a large document.
    constexpr static std::size_t max_object_size = std::size_t(-1);
    constexpr static std::size_t max_array_size = std::size_t(-1);
    constexpr static std::size_t max_key_size = std::size_t(-1);
    constexpr static std::size_t max_string_size = std::size_t(-1);

    using ec_t = boost::system::error_code;
    // Every callback returns true, which lets the parser continue; no handler callback ever ends
    // the parse.
    bool on_document_begin(ec_t&) { return true; }
    bool on_document_end(ec_t&) { return true; }
    bool on_object_begin(ec_t&) { return true; }
    bool on_object_end(std::size_t, ec_t&) { return true; }
    bool on_array_begin(ec_t&) { return true; }
    bool on_array_end(std::size_t, ec_t&) { return true; }
    bool on_key_part(std::string_view, std::size_t, ec_t&) { return true; }
    bool on_key(std::string_view, std::size_t, ec_t&) { return true; }
    bool on_string_part(std::string_view, std::size_t, ec_t&) { return true; }
    bool on_string(std::string_view, std::size_t, ec_t&) { return true; }
    bool on_number_part(std::string_view, ec_t&) { return true; }
    bool on_int64(std::int64_t, std::string_view, ec_t&) { return true; }
    bool on_uint64(std::uint64_t, std::string_view, ec_t&) { return true; }
    bool on_double(double, std::string_view, ec_t&) { return true; }
    bool on_bool(bool, ec_t&) { return true; }
    bool on_null(ec_t&) { return true; }
    bool on_comment_part(std::string_view, ec_t&) { return true; }
    bool on_comment(std::string_view, ec_t&) { return true; }
};

}  // namespace

std::optional<std::string> json_syntax_error(std::string_view text) {
    // Default parse_options, so the parser's standard settings decide which texts are accepted.
    boost::json::basic_parser<NullHandler> parser{boost::json::parse_options{}};
    boost::system::error_code ec;
    // more=false marks the text as the complete input, so an unfinished value such as "[1," is an
    // error rather than a wait for more data.
    const std::size_t used = parser.write_some(false, text.data(), text.size(), ec);
    // A parse that ends without error before the end of text means a complete value was followed
    // by more characters; it is reported as extra_data.
    if (!ec && used != text.size()) ec = boost::json::error::extra_data;
    if (ec) return ec.message();
    return std::nullopt;
}

}  // namespace larkspan::bridge
