#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include <boost/json/value.hpp>

#include "base/error.hpp"
#include "bridge/invoke.hpp"

namespace larkspan::bridge {

// Reads a command's arguments from the keys of its JSON body. Failures carry
// the bridge's text: "invalid args `{key}` for command `{command}`: {reason}".
class CommandArgs {
  public:
    CommandArgs(std::string_view command, const Body& body) : command_(command), body_(body) {}

    Result<std::string> required_string(std::string_view key) const;
    // Absent and null both mean no value.
    Result<std::optional<std::string>> optional_string(std::string_view key) const;
    Result<std::vector<std::string>> required_path_list(std::string_view key) const;
    Result<std::uint32_t> required_u32(std::string_view key) const;
    // Any JSON number, as a double.
    Result<double> required_f64(std::string_view key) const;
    Result<boost::json::value> required_value(std::string_view key) const;
    // Absent and null both give null.
    Result<boost::json::value> optional_value(std::string_view key) const;
    // A list of whole numbers from 0 to 255, as pages send a Uint8Array.
    Result<std::vector<std::uint8_t>> required_bytes(std::string_view key) const;
    Result<bool> required_bool(std::string_view key) const;
    // A list of resource ids.
    Result<std::vector<std::uint32_t>> required_id_list(std::string_view key) const;
    // False when the body has no value (or null) under `key`.
    Result<bool> has(std::string_view key) const;

  private:
    // The value under `key`, or null when the body has none.
    Result<const boost::json::value*> find(std::string_view key) const;
    // The value under `key`; missing or null is an error.
    Result<const boost::json::value*> present(std::string_view key) const;
    // The list under `key`; missing or another type is an error.
    Result<const boost::json::array*> required_array(std::string_view key) const;
    std::unexpected<Error> invalid(std::string_view key, std::string_view reason) const;
    std::unexpected<Error> invalid_type(std::string_view key, const boost::json::value& value,
                                        std::string_view expected) const;

    std::string command_;
    const Body& body_;
};

// One key of an argument struct: its name in the body and the member it fills.
// The member's type says how the key is read:
//   std::string                  a required string
//   std::optional<std::string>   a string, absent or null meaning none
//   std::uint32_t                a required whole number from 0 to 4294967295
//   double                       a required number
//   std::vector<std::string>     a required list of path strings
//   boost::json::value           any required value but null
//   std::optional<boost::json::value>  any value, absent or null meaning none
//   std::vector<std::uint8_t>    a required list of whole numbers from 0 to 255
//   bool                         a required boolean
//   std::vector<std::uint32_t>   a required list of resource ids
//   std::optional<T>             T, absent or null meaning none
// A key may also name a check of the value read, run before the next key is
// read; its failure is the call's answer as it is.
template <class Struct, class Member>
struct ArgKey {
    std::string_view name;
    Member Struct::*member;
    Result<void> (*check)(const Member&) = nullptr;
};

template <class Struct, class Member>
constexpr ArgKey<Struct, Member> arg(std::string_view name, Member Struct::*member,
                                     Result<void> (*check)(const Member&) = nullptr) {
    return {name, member, check};
}

// Reads one key into `out` by the rules above.
Result<void> read_arg(const CommandArgs& args, std::string_view key, std::string& out);
Result<void> read_arg(const CommandArgs& args, std::string_view key,
                      std::optional<std::string>& out);
Result<void> read_arg(const CommandArgs& args, std::string_view key, std::uint32_t& out);
Result<void> read_arg(const CommandArgs& args, std::string_view key, double& out);
Result<void> read_arg(const CommandArgs& args, std::string_view key, std::vector<std::string>& out);
Result<void> read_arg(const CommandArgs& args, std::string_view key, boost::json::value& out);
Result<void> read_arg(const CommandArgs& args, std::string_view key,
                      std::optional<boost::json::value>& out);
Result<void> read_arg(const CommandArgs& args, std::string_view key,
                      std::vector<std::uint8_t>& out);
Result<void> read_arg(const CommandArgs& args, std::string_view key, bool& out);
Result<void> read_arg(const CommandArgs& args, std::string_view key,
                      std::vector<std::uint32_t>& out);

template <class T>
Result<void> read_arg(const CommandArgs& args, std::string_view key, std::optional<T>& out) {
    auto present = args.has(key);
    if (!present) return std::unexpected(present.error());
    if (!*present) {
        out.reset();
        return {};
    }
    T value{};
    if (auto read = read_arg(args, key, value); !read) return read;
    out = std::move(value);
    return {};
}

// An argument struct names its keys, in the order they are read, with
//   static auto keys() { return std::tuple{bridge::arg("url", &OpenUrl::url), ...}; }
template <class Struct>
concept ArgStruct = std::is_default_constructible_v<Struct> && requires {
    Struct::keys();
};

// Reads every key of `Struct` from the body in one go. The first key that
// fails ends the read with that key's error, as one read after the other would.
template <ArgStruct Struct>
Result<Struct> read_args(std::string_view command, const Body& body) {
    const CommandArgs args(command, body);
    Struct read{};
    Result<void> outcome;
    const auto read_key = [&](const auto& key) {
        outcome = read_arg(args, key.name, read.*(key.member));
        if (outcome && key.check != nullptr) outcome = key.check(read.*(key.member));
        return outcome.has_value();
    };
    std::apply([&](const auto&... key) { (read_key(key) && ...); }, Struct::keys());
    if (!outcome) return std::unexpected(outcome.error());
    return read;
}

// A whole number from 0 to 4294967295, as JSON may hold it; none otherwise.
std::optional<std::uint32_t> as_u32(const boost::json::value& value);

// A JSON value as type errors name it: "integer `5`", "string \"x\"", "map".
std::string describe_json_value(const boost::json::value& value);

}  // namespace larkspan::bridge
