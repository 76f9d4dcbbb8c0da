/*
 * Takes bridge requests from pages by two routes, scheme requests whose body is read
 * asynchronously and strings posted by the page, and decodes both into an InvokeRequest for
 * handle. handle compares the invoke key, judges the request's origin against the shown document
 * and the base URL, routes the command through the capability set, and then answers an error,
 * hands over queued channel data, or calls an extension. Every answer goes through responder,
 * which carries delivery to the UI thread. Answers to posted messages and channel messages are
 * scripts that evaluate runs only while the asking document is still the window's current one.
 * Payloads of older documents are dropped from the shared channel queue on page commit and when a
 * stale evaluation is refused.
 */
#include "shell/bridge_host.hpp"

#include <cstdio>

#include <fmt/format.h>
#include <boost/json/serialize.hpp>
#include <boost/json/string.hpp>
#include <boost/url/parse.hpp>

#include "base/origin.hpp"
#include "base/ui_thread.hpp"
#include "bridge/answer_script.hpp"
#include "bridge/decode_message.hpp"
#include "bridge/decode_scheme.hpp"
#include "bridge/document_guard.hpp"
#include "bridge/invoke_key.hpp"
#include "bridge/page_url.hpp"
#include "bridge/request_origin.hpp"
#include "bridge/route.hpp"
#include "bridge/scheme_answer.hpp"
#include "config/start_url.hpp"
#include "shell/app_shell.hpp"

namespace larkspan::shell {

// The shell side of the bridge speaks the bridge protocol throughout.
using namespace bridge;

// value() throws when the configured base URL is not an absolute URI, so no host exists with an
// unparsed base_url_.
BridgeHost::BridgeHost(AppShell& shell, std::string invoke_key,
                       std::shared_ptr<ChannelDataQueue> channel_queue)
    : shell_(shell),
      invoke_key_(std::move(invoke_key)),
      channel_queue_(std::move(channel_queue)),
      base_url_(boost::urls::parse_absolute_uri(
                    config::app_base_url(shell.context().config.build.frontend_dist))
                    .value()) {}

// Writes to stderr only when the wrong-key log yields a line; otherwise the wrong key passes
// without output.
void BridgeHost::note_wrong_key() {
    if (auto line = wrong_key_log_.next()) std::fputs(line->c_str(), stderr);
}

std::string message_too_large(std::size_t limit) {
    return fmt::format("message is larger than {} bytes", limit);
}

// The poster captures the shell by reference, so a responder must not outlive the shell; deliver
// always runs in a task posted to the shell.
Responder BridgeHost::responder(Responder::Deliver deliver) {
    return Responder(std::move(deliver), [&shell = shell_](std::function<void()> task) {
        shell.post(std::move(task));
    });
}

void BridgeHost::evaluate(const std::string& label, std::string script,
                          std::optional<Asker> asker) {
    LARKSPAN_ASSERT_UI_THREAD();
    // The window, or the page that asked, may be gone by now: then the
    // script is dropped, with any payload it was to fetch. The engine may
    // also have moved on before telling the shell; the origin check in the
    // script covers that, and the commit drops the payloads.
    if (asker && shell_.document_generation(label) != asker->document) {
        // Keeps only payloads of the window's current document, so what the departed page would
        // have fetched is freed here too.
        channel_queue_->drop_all_but(label, shell_.document_generation(label));
        return;
    }
    // The script is wrapped so that it does nothing unless the page it lands in has the asker's
    // origin.
    if (asker) script = only_in_origin_of(asker->page_url, script);
    // With no window of that label the script is dropped without any notice.
    if (auto* window = shell_.window(label)) window->evaluate_script(std::move(script));
}

void BridgeHost::on_scheme_request(const std::string& label, HttpRequest request,
                                   platform::SchemeBody body, platform::SchemeResponder respond) {
    LARKSPAN_ASSERT_UI_THREAD();
    // Only POST goes on to decoding: OPTIONS gets the preflight answer and every other method is
    // refused.
    switch (classify_scheme_method(request.method)) {
        case SchemeMethod::options:
            respond(preflight_response());
            return;
        case SchemeMethod::other:
            respond(method_not_allowed_response());
            return;
        case SchemeMethod::post:
            break;
    }
    auto head = decode_scheme_head(std::move(request));
    if (!head) {
        respond(failure_response(std::move(head.error().message)));
        return;
    }
    // The key first: the body of a request without it is never read or
    // parsed, and the engine is left to release it with the page's request.
    if (!same_invoke_key(invoke_key_, head->request.invoke_key)) {
        note_wrong_key();
        body.leave_unanswered();
        return;
    }
    // The responder is shared so that the read callback and the answer closure can both reach it;
    // each path below calls it once.
    auto shared_respond = std::make_shared<platform::SchemeResponder>(std::move(respond));
    // The read is bounded by max_request_body; a failed read is answered with its message and
    // never reaches handle.
    body.read(max_request_body, [this, label, head = std::move(*head),
                                 shared_respond](Result<std::string> bytes) mutable {
        if (!bytes) {
            (*shared_respond)(failure_response(std::move(bytes.error().message)));
            return;
        }
        auto decoded = decode_scheme_body(std::move(head), std::move(*bytes));
        if (!decoded) {
            (*shared_respond)(failure_response(std::move(decoded.error().message)));
            return;
        }
        // The answer becomes an HTTP response; responder runs this on the UI thread even when the
        // answer comes from a worker.
        handle(label, std::move(*decoded), responder([shared_respond](Answer answer) {
                   (*shared_respond)(answer_response(std::move(answer)));
               }));
    });
}

bool BridgeHost::may_carry_key(std::string_view message) const {
    // Messages up to small_message are always decoded, so their errors reach the console. For
    // larger ones the key member must appear verbatim: a 100 KiB message written with a space
    // after the member's colon fails the search and is treated as a wrong key.
    if (message.size() <= small_message) return true;
    // The request sender writes the key member exactly so.
    const std::string member = fmt::format("\"__KAVRA_INVOKE_KEY__\":\"{}\"", invoke_key_);
    return message.find(member) != std::string_view::npos;
}

void BridgeHost::on_message(const std::string& label, std::string message, std::string page_url) {
    LARKSPAN_ASSERT_UI_THREAD();
    auto frame_url = parse_page_url(page_url);
    if (!frame_url) return;  // not a URL even once escaped: dropped without handling
    // A large message is parsed only when it holds the key, in the form the
    // page's request sender writes it.
    if (!may_carry_key(message)) {
        note_wrong_key();
        return;
    }
    // The size is checked after the key, so an oversized message without the key is only logged,
    // never reported to the page.
    if (message.size() > max_request_body) {
        // The text is serialised as a JSON string, giving a quoted literal that is valid as the
        // console.error argument whatever characters it holds.
        evaluate(label,
                 fmt::format("console.error({})", boost::json::serialize(boost::json::string(
                                                      message_too_large(max_request_body)))));
        return;
    }
    auto decoded = decode_post_message(message, *frame_url);
    // The raw text is not needed after decoding; it is replaced so that its contents are not held
    // while the request is handled.
    message = std::string();
    if (!decoded) {
        evaluate(label,
                 fmt::format("console.error({})",
                             boost::json::serialize(boost::json::string(decoded.error().message))));
        return;
    }
    // Copied out before the request is moved into handle, since the answer script needs both ids.
    const std::uint32_t callback = decoded->callback;
    const std::uint32_t error = decoded->error;
    // The generation is recorded now, so an answer that arrives after navigation is dropped by
    // evaluate.
    Asker asker{shell_.document_generation(label), *frame_url};
    handle(label, std::move(*decoded),
           responder([this, label, callback, error, asker = std::move(asker)](Answer answer) {
               evaluate(label, answer_script(std::move(answer), callback, error), asker);
           }));
}

void BridgeHost::on_page_committed(const std::string& label) {
    LARKSPAN_ASSERT_UI_THREAD();
    channel_queue_->drop_all_but(label, shell_.document_generation(label));
}

void BridgeHost::handle(const std::string& label, InvokeRequest request, Responder respond) {
    LARKSPAN_ASSERT_UI_THREAD();
    // Requests of both routes are compared here; a small posted message reaches this point without
    // its key having been checked.
    if (!same_invoke_key(invoke_key_, request.invoke_key)) {
        note_wrong_key();
        return;
    }
    auto* window = shell_.window(label);
    // Empty when the window is gone or its document URL does not parse; judged_origin then works
    // without a shown URL.
    const auto shown = window ? parse_page_url(window->document_url()) : std::nullopt;
    const RequestOrigin origin = judged_origin(request.page_url, shown, base_url_);
    // The window and its single web view share one label.
    const Route route = shell_.read_capabilities([&](const CapabilitySet& capabilities) {
        // The label is passed twice, once as the window and once as the web view.
        return route_command(
            capabilities, request.command, label, label, origin,
            [this](std::string_view name) { return shell_.find_extension(name) != nullptr; });
    });
    // Refused and Rejected routes both answer with their own message and go no further.
    if (auto* refused = std::get_if<route::Refused>(&route)) {
        respond(Answer::error(refused->message));
    } else if (auto* rejected = std::get_if<route::Rejected>(&route)) {
        respond(Answer::error(rejected->message));
    } else if (std::holds_alternative<route::ChannelFetch>(route)) {
        // The fetch is made on behalf of this window's current document and the serialised origin
        // of the requesting page.
        const ChannelOwner requester{label, shell_.document_generation(label),
                                     Origin::of(request.page_url).serialise()};
        auto data = fetch_channel_data(*channel_queue_, request.headers, requester);
        respond(data ? std::move(*data) : Answer::error(data.error().message));
    } else {
        auto& target = std::get<route::ToExtension>(route);
        shell::Invocation call{
            .command = target.command,
            .body = std::move(request.body),
            .headers = std::move(request.headers),
            .page_url = std::move(request.page_url),
            .window_label = label,
            .webview_label = label,
            .grants = std::move(target.grants),
            .respond = std::move(respond),
        };
        auto* extension = shell_.find_extension(target.extension);
        // When the extension is gone or returns false it has not answered, so the responder, now
        // inside call, answers command-not-found.
        if (!extension || !extension->invoke(shell_, call)) {
            call.respond(Answer::error(command_not_found(target.command)));
        }
    }
}

Channel BridgeHost::make_channel(const std::string& label,
                                 const boost::urls::url_view_base& page_url,
                                 std::uint32_t callback) {
    LARKSPAN_ASSERT_UI_THREAD();
    // Like on_message, the channel records the document shown at creation; its scripts stop
    // reaching the page once that document is replaced.
    Asker asker{shell_.document_generation(label), boost::urls::url(page_url)};
    ChannelOwner owner{label, asker.document, Origin::of(page_url).serialise()};
    // Channels send from any thread; their scripts are evaluated on the UI thread.
    return Channel(
        callback, channel_queue_,
        [this, label, asker = std::move(asker)](std::string script) {
            auto deliver = [this, label, asker, script = std::move(script)]() mutable {
                evaluate(label, std::move(script), asker);
            };
            // Posting only off the UI thread keeps the order of scripts sent from the UI thread
            // and satisfies evaluate's thread assertion.
            if (base::on_ui_thread()) {
                deliver();
            } else {
                shell_.post(std::move(deliver));
            }
        },
        std::move(owner));
}

}  // namespace larkspan::shell
