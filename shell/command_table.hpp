#pragma once

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include <boost/url/url.hpp>

#include "base/error.hpp"
#include "bridge/command_args.hpp"
#include "bridge/grant.hpp"
#include "bridge/invoke.hpp"

namespace larkspan::shell {

class Shell;

// One command call as an extension receives it.
struct Invocation {
    std::string command;  // the short name, after "plugin:<extension>|"
    bridge::Body body;
    bridge::Headers headers;
    boost::urls::url page_url;
    std::string window_label;
    std::string webview_label;
    std::vector<bridge::CommandGrant> grants;
    bridge::Responder respond;
};

// The answer of a command that answers later, typically from the worker pool.
// Callable from any thread; only the first call reaches the page.
class Reply {
  public:
    explicit Reply(bridge::Responder respond) : respond_(std::move(respond)) {}

    // A failure reaches the page as its message.
    void operator()(Result<bridge::Answer> outcome) {
        respond_(outcome ? std::move(*outcome) : bridge::Answer::error(outcome.error().message));
    }

  private:
    bridge::Responder respond_;
};

namespace command_detail {

template <class F>
struct Signature : Signature<decltype(&F::operator())> {};
template <class C, class R, class... P>
struct Signature<R (C::*)(P...) const> {
    using params = std::tuple<P...>;
};
template <class R, class... P>
struct Signature<R (*)(P...)> {
    using params = std::tuple<P...>;
};

template <class F>
using Params = typename Signature<std::decay_t<F>>::params;

template <class F>
constexpr std::size_t arity = std::tuple_size_v<Params<F>>;

template <class F, std::size_t I>
using Param = std::remove_cvref_t<std::tuple_element_t<I, Params<F>>>;

// The handler's last parameter is a Reply: it answers later.
template <class F>
constexpr bool answers_later = std::is_same_v<Param<F, arity<F> - 1>, Reply>;

// The handler takes an argument struct after the invocation.
template <class F>
constexpr bool takes_args = arity<F> == (answers_later<F> ? 4 : 3);

}  // namespace command_detail

// An extension's commands by short name. Built once when the extension is
// made and only read afterwards, so lookups take no lock.
//
// A handler is one of
//   Result<Answer> (Shell&, const Invocation&)
//   Result<Answer> (Shell&, const Invocation&, Args)
//   void (Shell&, const Invocation&, Reply)
//   void (Shell&, const Invocation&, Args, Reply)
// (or the same with `Invocation&`, for a handler that takes the body over:
// the responder has already moved into the table, so only the result or
// the Reply answers)
// where Args is an argument struct (bridge::ArgStruct) that the table reads
// from the body before the handler runs: a missing or mistyped argument is
// answered with the bridge's argument error and the handler is not called.
// The first two answer when they return, a failure with its message; the
// last two answer through the Reply, now or later.
class CommandTable {
  public:
    // Registers `handler` under `name`, replacing any handler of that name.
    template <class Handler>
    void add(std::string name, Handler handler) {
        namespace d = command_detail;
        static_assert(d::arity<Handler> >= 2 && d::arity<Handler> <= 4,
                      "a handler takes (Shell&, const Invocation&[, Args][, Reply])");
        handlers_.insert_or_assign(
            std::move(name), [handler = std::move(handler)](Shell& shell, Invocation& call) {
                Reply reply(std::move(call.respond));
                if constexpr (d::takes_args<Handler>) {
                    using Args = d::Param<Handler, 2>;
                    static_assert(bridge::ArgStruct<Args>, "the argument struct names its keys()");
                    auto args = bridge::read_args<Args>(call.command, call.body);
                    if (!args) return reply(std::unexpected(args.error()));
                    if constexpr (d::answers_later<Handler>) {
                        handler(shell, call, std::move(*args), std::move(reply));
                    } else {
                        reply(handler(shell, call, std::move(*args)));
                    }
                } else if constexpr (d::answers_later<Handler>) {
                    handler(shell, call, std::move(reply));
                } else {
                    reply(handler(shell, call));
                }
            });
    }

    // Runs the handler of `call.command` and returns true, or returns false
    // without answering when the table has no such command.
    bool dispatch(Shell& shell, Invocation& call) const {
        auto found = handlers_.find(call.command);
        if (found == handlers_.end()) return false;
        found->second(shell, call);
        return true;
    }

    bool contains(std::string_view name) const { return handlers_.contains(name); }

    // The command names in alphabetical order.
    std::vector<std::string_view> names() const {
        std::vector<std::string_view> out;
        for (const auto& [name, handler] : handlers_) out.push_back(name);
        return out;
    }

  private:
    std::map<std::string, std::function<void(Shell&, Invocation&)>, std::less<>> handlers_;
};

}  // namespace larkspan::shell
