/*
 * Tests the decoders that turn an IPC call into a command. decode_scheme_request handles
 * custom-scheme HTTP requests and is split into decode_scheme_head, which reads headers only, and
 * decode_scheme_body; decode_post_message handles JSON posted from a frame. The remaining tests
 * cover to_valid_utf8, the scheme response builders and method classification. Scheme checks run
 * in a fixed order, and the first failure's message is the result. Each case starts from
 * valid_request and changes one or two headers, the body or the URI.
 */
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>
#include <boost/url/parse.hpp>

#include "base/text.hpp"
#include "bridge/decode_message.hpp"
#include "bridge/decode_scheme.hpp"
#include "bridge/scheme_answer.hpp"
#include "bridge/text_rules.hpp"

namespace larkspan::bridge {
namespace {

// A made-up key for the fixtures; no real key is ever printed.
constexpr std::string_view fixture_key = "fixtureKeyfixtureKey";

// Removes every header that find_header matches to name, then appends the new value, so the
// changed header moves to the end of the list.
void set_header(HttpRequest& request, std::string name, std::string value) {
    std::erase_if(request.headers,
                  [&](const auto& h) { return find_header({h}, name) != nullptr; });
    request.headers.emplace_back(std::move(name), std::move(value));
}

void remove_header(HttpRequest& request, std::string_view name) {
    std::erase_if(request.headers,
                  [&](const auto& h) { return find_header({h}, name) != nullptr; });
}

// Baseline request that decodes without error; its path is percent-encoded and X-Extra checks that
// unrelated headers are kept.
HttpRequest valid_request() {
    return HttpRequest{"POST",
                       "ipc://localhost/plugin%3Awindow%7Ctitle",
                       {{"Content-Type", "application/json"},
                        {"Kavra-Callback", "12"},
                        {"Kavra-Error", "13"},
                        {"Kavra-Invoke-Key", std::string(fixture_key)},
                        {"Origin", "kavra://localhost"},
                        {"X-Extra", "kept"}},
                       R"({"a":1})"};
}

// The prefix tells raw bytes from JSON, so one string comparison checks both the body kind and its
// content.
std::string body_text(const Body& body) {
    if (const auto* raw = std::get_if<RawBytes>(&body)) return "raw:" + raw->bytes;
    return "json:" + boost::json::serialize(std::get<boost::json::value>(body));
}

struct SchemeCase {
    const char* what;
    std::function<void(HttpRequest&)> change;
    std::string expected;  // the error message, or "ok"
};

// The order is: the Content-Type parse, Kavra-Invoke-Key, Origin, Kavra-Callback, Kavra-Error, and
// last whether the media type is implemented and the body. Header values outside visible ASCII
// give a "must be a string" message, except Content-Type, where such a value is read as
// octet-stream.
TEST(BridgeDecodeScheme, ChecksHeadersInOrderWithTheirMessages) {
    using R = HttpRequest;
    const std::vector<SchemeCase> cases = {
        {"valid", [](R&) {}, "ok"},
        {"content type not a media type", [](R& r) { set_header(r, "Content-Type", "json"); },
         "unknown content type"},
        {"content type not visible ASCII means octet-stream",
         [](R& r) { set_header(r, "Content-Type", "text/csv\x01"); }, "ok"},
        {"content type not implemented", [](R& r) { set_header(r, "Content-Type", "text/csv"); },
         "content type text/csv is not implemented"},
        {"content type checked before the key",
         [](R& r) {
             // Both faults are present; the content type error wins.
             set_header(r, "Content-Type", "nope");
             remove_header(r, "Kavra-Invoke-Key");
         },
         "unknown content type"},
        {"key missing", [](R& r) { remove_header(r, "Kavra-Invoke-Key"); },
         "missing Kavra-Invoke-Key header"},
        {"key not visible ASCII", [](R& r) { set_header(r, "Kavra-Invoke-Key", "ab\x80"); },
         "Kavra invoke key header value must be a string"},
        {"key reported before origin",
         [](R& r) {
             remove_header(r, "Kavra-Invoke-Key");
             remove_header(r, "Origin");
         },
         "missing Kavra-Invoke-Key header"},
        {"origin missing", [](R& r) { remove_header(r, "Origin"); }, "missing Origin header"},
        {"origin not visible ASCII", [](R& r) { set_header(r, "Origin", "https://a\x7f"); },
         "Origin header value must be a string"},
        {"origin null", [](R& r) { set_header(r, "Origin", "null"); },
         "Origin header is not a valid URL"},
        {"origin relative", [](R& r) { set_header(r, "Origin", "/index.html"); },
         "Origin header is not a valid URL"},
        {"origin checked before callback",
         [](R& r) {
             remove_header(r, "Origin");
             remove_header(r, "Kavra-Callback");
         },
         "missing Origin header"},
        {"callback missing", [](R& r) { remove_header(r, "Kavra-Callback"); },
         "missing Kavra-Callback header"},
        {"callback not visible ASCII", [](R& r) { set_header(r, "Kavra-Callback", "7\xff"); },
         "Kavra callback header value must be a string"},
        {"callback negative", [](R& r) { set_header(r, "Kavra-Callback", "-7"); },
         "Kavra callback header value must be a numeric string"},
        {"callback too large", [](R& r) { set_header(r, "Kavra-Callback", "4294967296"); },
         "Kavra callback header value must be a numeric string"},
        {"callback empty", [](R& r) { set_header(r, "Kavra-Callback", ""); },
         "Kavra callback header value must be a numeric string"},
        {"callback with space", [](R& r) { set_header(r, "Kavra-Callback", " 7"); },
         "Kavra callback header value must be a numeric string"},
        {"callback checked before error",
         [](R& r) {
             remove_header(r, "Kavra-Callback");
             remove_header(r, "Kavra-Error");
         },
         "missing Kavra-Callback header"},
        {"error missing", [](R& r) { remove_header(r, "Kavra-Error"); },
         "missing Kavra-Error header"},
        {"error not visible ASCII", [](R& r) { set_header(r, "Kavra-Error", "\x02"); },
         "Kavra error header value must be a string"},
        {"error sign only", [](R& r) { set_header(r, "Kavra-Error", "+"); },
         "Kavra error header value must be a numeric string"},
        {"body checked last",
         [](R& r) {
             // text/html parses as a media type but is not implemented; that is only reported
             // after every header passes, so the missing error header wins.
             set_header(r, "Content-Type", "text/html");
             remove_header(r, "Kavra-Error");
         },
         "missing Kavra-Error header"},
    };
    for (const SchemeCase& c : cases) {
        SCOPED_TRACE(c.what);
        HttpRequest request = valid_request();
        c.change(request);
        const auto decoded = decode_scheme_request(std::move(request));
        // A success is mapped to "ok" so it can be compared with the expected message.
        EXPECT_EQ(decoded ? "ok" : decoded.error().message, c.expected);
    }
}

// The command comes from the percent-decoded path and page_url from the Origin header, and every
// request header is kept in its original order.
TEST(BridgeDecodeScheme, DecodesEveryField) {
    const auto decoded = decode_scheme_request(valid_request());
    ASSERT_TRUE(decoded.has_value());
    EXPECT_EQ(decoded->command, "plugin:window|title");
    EXPECT_EQ(decoded->callback, 12u);
    EXPECT_EQ(decoded->error, 13u);
    EXPECT_EQ(decoded->page_url.buffer(), "kavra://localhost");
    EXPECT_TRUE(decoded->invoke_key == fixture_key);
    EXPECT_EQ(body_text(decoded->body), R"(json:{"a":1})");
    EXPECT_EQ(decoded->headers, valid_request().headers);
}

// Leading plus signs and zeros are accepted, and the largest value is 4294967295.
TEST(BridgeDecodeScheme, ReadsCallbackIdsAsDecimalU32) {
    const std::vector<std::pair<std::string, std::uint32_t>> cases = {
        {"+7", 7}, {"0", 0}, {"007", 7}, {"4294967295", 4294967295u}};
    for (const auto& [text, id] : cases) {
        HttpRequest request = valid_request();
        set_header(request, "Kavra-Callback", text);
        set_header(request, "Kavra-Error", text);
        const auto decoded = decode_scheme_request(std::move(request));
        ASSERT_TRUE(decoded.has_value()) << text;
        EXPECT_EQ(decoded->callback, id);
        EXPECT_EQ(decoded->error, id);
    }
}

// No Content-Type or octet-stream gives raw bytes, even for JSON-looking text. JSON matching
// ignores letter case, surrounding spaces and parameters, and an empty JSON body decodes to an
// empty object.
TEST(BridgeDecodeScheme, ReadsTheBodyByMediaType) {
    struct Case {
        std::optional<std::string> content_type;
        std::string body;
        std::string expected;
    };
    // Explicit lengths keep the embedded NUL byte, which a plain literal would cut off.
    const std::vector<Case> cases = {
        {std::nullopt, std::string("\x00\xff{", 3), std::string("raw:\x00\xff{", 7)},
        {"application/octet-stream", "[1,2]", "raw:[1,2]"},
        {"application/json", "", "json:{}"},
        {"application/json; charset=utf-8", "[1,2]", "json:[1,2]"},
        {"Application/JSON", "\"s\"", "json:\"s\""},
        {" application/json ; charset=\"utf-8\"", "null", "json:null"},
    };
    for (const Case& c : cases) {
        HttpRequest request = valid_request();
        if (c.content_type) {
            set_header(request, "Content-Type", *c.content_type);
        } else {
            remove_header(request, "Content-Type");
        }
        request.body = c.body;
        const auto decoded = decode_scheme_request(std::move(request));
        ASSERT_TRUE(decoded.has_value()) << c.content_type.value_or("(none)");
        EXPECT_EQ(body_text(decoded->body), c.expected);
    }
}

// Covers an unclosed object, trailing text and a truncated literal; only a non-empty parser
// message is required.
TEST(BridgeDecodeScheme, InvalidJsonBodyFailsWithTheParserMessage) {
    for (const char* body : {"{", "{\"a\":1} x", "nul"}) {
        HttpRequest request = valid_request();
        request.body = body;
        const auto decoded = decode_scheme_request(std::move(request));
        ASSERT_FALSE(decoded.has_value()) << body;
        EXPECT_FALSE(decoded.error().message.empty());
    }
}

// The handler compares the key between the two halves, so the head must
// decode without the body and give every header error the whole decoder gives.
TEST(BridgeDecodeScheme, HeadNeedsNoBodyAndBodyErrorsComeOnlyFromTheBody) {
    // An empty body still gives {}, and "{" fails only in decode_scheme_body, after the head
    // succeeded.
    const std::vector<std::pair<std::string, std::string>> bodies = {
        {"", "json:{}"}, {R"({"a":[1,2]})", R"(json:{"a":[1,2]})"}, {"{", "error"}};
    for (const auto& [body, expected] : bodies) {
        HttpRequest request = valid_request();
        // The head ignores the request's own body; decode_scheme_body decodes the body passed to
        // it.
        request.body = "not read by the head";
        auto head = decode_scheme_head(std::move(request));
        ASSERT_TRUE(head.has_value()) << body;
        EXPECT_EQ(head->request.invoke_key, fixture_key);
        EXPECT_EQ(head->body_kind, SchemeHead::BodyKind::json);
        const auto decoded = decode_scheme_body(std::move(*head), body);
        EXPECT_EQ(decoded ? body_text(decoded->body) : "error", expected) << body;
    }
    // Without Content-Type the head reports a raw body, and the bytes pass through unchanged.
    HttpRequest raw = valid_request();
    remove_header(raw, "Content-Type");
    auto head = decode_scheme_head(std::move(raw));
    ASSERT_TRUE(head.has_value());
    EXPECT_EQ(head->body_kind, SchemeHead::BodyKind::raw);
    EXPECT_EQ(body_text(decode_scheme_body(std::move(*head), "\x01\x02").value().body),
              "raw:\x01\x02");
    // A media type that is not implemented needs no body to be refused.
    HttpRequest csv = valid_request();
    set_header(csv, "Content-Type", "text/csv");
    EXPECT_EQ(decode_scheme_head(std::move(csv)).error().message,
              "content type text/csv is not implemented");
}

// Matching ignores letter case, but the message quotes the header value exactly as sent,
// parameters included.
TEST(BridgeDecodeScheme, StatesTheUnimplementedTypeAsSent) {
    HttpRequest request = valid_request();
    set_header(request, "Content-Type", "Text/CSV; header=present");
    EXPECT_EQ(decode_scheme_request(std::move(request)).error().message,
              "content type Text/CSV; header=present is not implemented");
}

// The command is the path after the first slash, with query and fragment dropped. An encoded slash
// decodes into the command, malformed escapes stay literal, and ill-formed UTF-8 after decoding is
// replaced: %FF and the truncated %E2%82 each become one replacement character.
TEST(BridgeDecodeScheme, CommandIsThePercentDecodedPath) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"ipc://localhost/plugin%3Aopener%7Copen_url", "plugin:opener|open_url"},
        {"ipc://localhost/hello?x=1#y", "hello"},
        {"ipc://localhost/", ""},
        {"ipc://localhost", ""},
        {"ipc://localhost/a%2Fb/c", "a/b/c"},
        {"ipc://localhost/%zz%4", "%zz%4"},
        {"ipc://localhost/caf%C3%A9", "caf\xC3\xA9"},
        {"ipc://localhost/a%FFb",
         "a\xEF\xBF\xBD"
         "b"},
        {"ipc://localhost/%E2%82", "\xEF\xBF\xBD"},
    };
    for (const auto& [uri, command] : cases) {
        HttpRequest request = valid_request();
        request.uri = uri;
        const auto decoded = decode_scheme_request(std::move(request));
        ASSERT_TRUE(decoded.has_value()) << uri;
        EXPECT_EQ(decoded->command, command) << uri;
    }
}

// Each maximal ill-formed subpart becomes one replacement character. A lead byte that can never
// start a sequence counts alone, so "\xC0\xAF" gives two. A lead byte followed by a byte outside
// its allowed range also stands alone, so the surrogate gives three. A truncated but valid prefix
// counts as one.
TEST(BridgeTextRules, ReplacesEachMaximalIllFormedSubpart) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"plain", "plain"},
        {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
        {"\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD"},                  // overlong lead
        {"\xE0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD"},                  // out-of-range second byte
        {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // surrogate
        {"\xF0\x9F\x98x", "\xEF\xBF\xBDx"},                        // truncated
        {"\xF5", "\xEF\xBF\xBD"},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(to_valid_utf8(in), out);
}

// The URL of the frame the message came from; decode_post_message takes page_url from this
// argument, not from the message.
boost::urls::url frame() {
    return *boost::urls::parse_uri("https://larkspan.orvane.ru/app");
}

// Builds the baseline message. An empty replace_key leaves it unchanged, an empty value removes
// the key, and any other value is parsed as JSON, so "null" and "\"1\"" give JSON null and a JSON
// string.
std::string message_with(std::string_view replace_key, std::string_view value) {
    boost::json::object message = {{"cmd", "plugin:window|title"},
                                   {"callback", 1},
                                   {"error", 2},
                                   {"payload", {{"k", "v"}}},
                                   {"options", {{"headers", {{"X-One", "1"}}}}},
                                   {"__KAVRA_INVOKE_KEY__", fixture_key}};
    if (!replace_key.empty()) {
        if (value.empty()) {
            message.erase(replace_key);
        } else {
            message[replace_key] = boost::json::parse(value);
        }
    }
    return boost::json::serialize(message);
}

// Headers come from options.headers.
TEST(BridgeDecodeMessage, DecodesEveryField) {
    const auto decoded = decode_post_message(message_with("", ""), frame());
    ASSERT_TRUE(decoded.has_value()) << decoded.error().message;
    EXPECT_EQ(decoded->command, "plugin:window|title");
    EXPECT_EQ(decoded->callback, 1u);
    EXPECT_EQ(decoded->error, 2u);
    EXPECT_EQ(decoded->page_url.buffer(), "https://larkspan.orvane.ru/app");
    EXPECT_EQ(body_text(decoded->body), R"(json:{"k":"v"})");
    EXPECT_EQ(decoded->headers, (Headers{{"X-One", "1"}}));
    EXPECT_TRUE(decoded->invoke_key == fixture_key);
}

// options may be missing, null or empty, a boolean customProtocolIpcBlocked is allowed, payload
// may be null, and callback may reach 4294967295.
TEST(BridgeDecodeMessage, AcceptsOptionalParts) {
    const std::vector<std::pair<const char*, const char*>> cases = {
        {"options", ""},     {"options", "null"},
        {"options", "{}"},   {"options", R"({"customProtocolIpcBlocked":true,"headers":{}})"},
        {"payload", "null"}, {"callback", "4294967295"},
    };
    for (const auto& [key, value] : cases) {
        EXPECT_TRUE(decode_post_message(message_with(key, value), frame()).has_value())
            << key << " = " << value;
    }
}

// Unlike the scheme headers, callback must be a JSON number here: quoted, fractional, negative and
// overflowing values fail. Payload may be null but not missing, and the key may be neither. The
// second loop rejects whole texts that are empty, not JSON, not an object, or cut short.
TEST(BridgeDecodeMessage, RejectsMalformedMessages) {
    const std::vector<std::pair<const char*, const char*>> cases = {
        {"cmd", ""},
        {"cmd", "7"},
        {"callback", ""},
        {"callback", "-1"},
        {"callback", "4294967296"},
        {"callback", "1.5"},
        {"callback", "\"1\""},
        {"error", ""},
        {"payload", ""},
        {"options", "[]"},
        {"options", R"({"headers":[]})"},
        {"options", R"({"headers":{"X":1}})"},
        {"options", R"({"customProtocolIpcBlocked":"yes"})"},
        {"__KAVRA_INVOKE_KEY__", ""},
        {"__KAVRA_INVOKE_KEY__", "null"},
    };
    for (const auto& [key, value] : cases) {
        const auto decoded = decode_post_message(message_with(key, value), frame());
        ASSERT_FALSE(decoded.has_value()) << key << " = " << value;
        EXPECT_FALSE(decoded.error().message.empty());
    }
    for (const char* text : {"", "not json", "[]", "\"text\"", "{\"cmd\":\"x\""}) {
        EXPECT_FALSE(decode_post_message(text, frame()).has_value()) << text;
    }
}

// Header names must be non-empty and free of spaces, and values may not hold a line break or
// non-ASCII text. The message quotes name and value in backticks as received.
TEST(BridgeDecodeMessage, RejectsInvalidHeadersNamingThem) {
    const std::vector<std::pair<const char*, std::string>> cases = {
        {R"({"headers":{"bad name":"v"}})", "invalid header `bad name` `v`"},
        {R"({"headers":{"":"v"}})", "invalid header `` `v`"},
        {R"({"headers":{"X-Ok":"line\nbreak"}})", "invalid header `X-Ok` `line\nbreak`"},
        {R"({"headers":{"X-Ok":"caf\u00e9"}})", "invalid header `X-Ok` `caf\xC3\xA9`"},
    };
    for (const auto& [options, message] : cases) {
        const auto decoded = decode_post_message(message_with("options", options), frame());
        ASSERT_FALSE(decoded.has_value()) << options;
        EXPECT_EQ(decoded.error().message, message);
    }
}

struct AnswerCase {
    const char* what;
    HttpResponse response;
    int status;
    // Expected headers come before the two CORS headers, which the loop appends.
    Headers headers;  // besides the two CORS headers every answer has
    std::string body;
};

// Decoder and lookup failures are 500 plain text, while a command error is 200 with Kavra-Response
// "error" and the message as a JSON string.
TEST(BridgeSchemeAnswer, BuildsEveryRowOfTheHandlerTable) {
    const std::vector<AnswerCase> cases = {
        {"preflight", preflight_response(), 200, {{"Access-Control-Allow-Headers", "*"}}, ""},
        {"json success",
         answer_response(Answer::ok_json(R"({"a":1})")),
         200,
         {{"Content-Type", "application/json"}, {"Kavra-Response", "ok"}},
         R"({"a":1})"},
        {"bytes success",
         answer_response(Answer::ok_bytes(std::string("\x00\x01", 2))),
         200,
         {{"Content-Type", "application/octet-stream"}, {"Kavra-Response", "ok"}},
         std::string("\x00\x01", 2)},
        {"failure",
         answer_response(Answer::error("Command plugin:window|close not allowed by ACL")),
         200,
         {{"Content-Type", "application/json"}, {"Kavra-Response", "error"}},
         R"("Command plugin:window|close not allowed by ACL")"},
        {"decode failure",
         failure_response("missing Origin header"),
         500,
         {{"Content-Type", "text/plain"}},
         "missing Origin header"},
        {"web view gone",
         failure_response(std::string(webview_gone_message)),
         500,
         {{"Content-Type", "text/plain"}},
         "failed to acquire webview reference"},
        {"other method",
         method_not_allowed_response(),
         405,
         {{"Content-Type", "text/plain"}},
         "only POST and OPTIONS are allowed"},
    };
    for (const AnswerCase& c : cases) {
        SCOPED_TRACE(c.what);
        // The CORS pair is appended after each builder's own headers, so the comparison also
        // checks their order.
        Headers expected = c.headers;
        expected.emplace_back("Access-Control-Allow-Origin", "*");
        expected.emplace_back("Access-Control-Expose-Headers", "Kavra-Response");
        EXPECT_EQ(c.response.status, c.status);
        EXPECT_EQ(c.response.headers, expected);
        EXPECT_EQ(c.response.body, c.body);
    }
}

// Matching is exact and case-sensitive: "post" and an empty method are other.
TEST(BridgeSchemeAnswer, ClassifiesMethodsExactly) {
    EXPECT_EQ(classify_scheme_method("OPTIONS"), SchemeMethod::options);
    EXPECT_EQ(classify_scheme_method("POST"), SchemeMethod::post);
    for (const char* method : {"GET", "PUT", "post", "HEAD", ""}) {
        EXPECT_EQ(classify_scheme_method(method), SchemeMethod::other) << method;
    }
}

}  // namespace
}  // namespace larkspan::bridge
