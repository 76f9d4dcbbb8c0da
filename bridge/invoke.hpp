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
#include "base/ui_thread.hpp"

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

// Delivers an answer to the page once. Callable from any thread: the answer
// reaches `deliver` on the UI thread, at once when called there and otherwise
// through `to_ui_thread` (which posts it to the loop), so a command that
// answers from a worker never touches the shell itself.
class Responder {
  public:
    using Deliver = std::function<void(Answer)>;
    using Post = std::function<void(std::function<void()>)>;
    Responder() = default;
    Responder(Deliver deliver, Post to_ui_thread)
        : deliver_(std::make_shared<Deliver>(std::move(deliver))),
          to_ui_thread_(std::move(to_ui_thread)) {}
    // Without a way to the UI thread: call it there only.
    explicit Responder(Deliver deliver) : Responder(std::move(deliver), nullptr) {}

    // Later calls after the first are ignored.
    void operator()(Answer answer) {
        auto deliver = std::exchange(deliver_, nullptr);
        if (!deliver) return;
        if (!to_ui_thread_ || base::on_ui_thread()) {
            LARKSPAN_ASSERT_UI_THREAD();
            (*deliver)(std::move(answer));
            return;
        }
        to_ui_thread_([deliver = std::move(deliver), answer = std::move(answer)]() mutable {
            (*deliver)(std::move(answer));
        });
    }
    explicit operator bool() const { return deliver_ != nullptr; }

  private:
    std::shared_ptr<Deliver> deliver_;
    Post to_ui_thread_;
};

}  // namespace larkspan::bridge
