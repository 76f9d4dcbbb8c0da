#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include <boost/json/value.hpp>

#include "base/http.hpp"

namespace larkspan::bridge {

using larkspan::Headers;

// A request body: parsed JSON, or the raw bytes of an octet-stream request.
struct RawBytes {
    std::string bytes;
};
using Body = std::variant<boost::json::value, RawBytes>;

// The bytes a body carries: a raw body, or a JSON list of whole numbers from
// 0 to 255 (how the message route carries bytes). nullopt for anything else.
std::optional<std::string> body_bytes(const Body& body);

// The outcome of one command. Failures carry a JSON value (as a rule a string).
struct Answer {
    enum class Kind { json, bytes, failure };
    Kind kind = Kind::json;
    // JSON text for `json` and `failure`, the bytes for `bytes`.
    std::string data;

    static Answer ok_json(std::string json_text) { return {Kind::json, std::move(json_text)}; }
    static Answer ok_bytes(std::string bytes) { return {Kind::bytes, std::move(bytes)}; }
    static Answer ok_null() { return {Kind::json, "null"}; }
    // A failure whose value is the given message as a JSON string.
    static Answer error(std::string_view message);
};

// Delivers an answer to the page once. Callable from any thread; the route
// hands the answer to the main thread itself.
class Responder {
  public:
    using Deliver = std::function<void(Answer)>;
    Responder() = default;
    explicit Responder(Deliver deliver) : deliver_(std::make_shared<Deliver>(std::move(deliver))) {}

    // Later calls after the first are ignored.
    void operator()(Answer answer) {
        if (auto deliver = std::exchange(deliver_, nullptr)) (*deliver)(std::move(answer));
    }
    explicit operator bool() const { return deliver_ != nullptr; }

  private:
    std::shared_ptr<Deliver> deliver_;
};

}  // namespace larkspan::bridge
