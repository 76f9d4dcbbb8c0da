#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <boost/json/value.hpp>

#include "base/error.hpp"
#include "bridge/invoke.hpp"

namespace larkspan::bridge {

// Reads a command's arguments from the keys of its JSON body. Failures carry
// the bridge's text: "invalid args `{key}` for command `{command}`: {reason}".
class CommandArgs {
  public:
    CommandArgs(std::string_view command, const Body& body)
        : command_(command), body_(body) {}

    Result<std::string> required_string(std::string_view key) const;
    // Absent and null both mean no value.
    Result<std::optional<std::string>> optional_string(std::string_view key) const;
    Result<std::vector<std::string>> required_path_list(std::string_view key) const;
    Result<std::uint32_t> required_u32(std::string_view key) const;
    Result<boost::json::value> required_value(std::string_view key) const;
    // Absent and null both give null.
    Result<boost::json::value> optional_value(std::string_view key) const;

  private:
    // The value under `key`, or null when the body has none.
    Result<const boost::json::value*> find(std::string_view key) const;
    std::unexpected<Error> invalid(std::string_view key, std::string_view reason) const;
    std::unexpected<Error> invalid_type(std::string_view key, const boost::json::value& value,
                                        std::string_view expected) const;

    std::string command_;
    const Body& body_;
};

// A JSON value as type errors name it: "integer `5`", "string \"x\"", "map".
std::string describe_json_value(const boost::json::value& value);

}  // namespace larkspan::bridge
