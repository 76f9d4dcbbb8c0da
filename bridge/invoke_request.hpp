#pragma once

#include <cstdint>
#include <string>

#include <boost/url/url.hpp>

#include "bridge/invoke.hpp"

namespace larkspan::bridge {

// One decoded bridge request, the same whichever route it came by.
struct InvokeRequest {
    std::string command;
    std::uint32_t callback = 0;  // called on success
    std::uint32_t error = 0;     // called on failure
    boost::urls::url page_url;
    Body body;
    Headers headers;
    // Compare with same_invoke_key(); never log it.
    std::string invoke_key;
};

}  // namespace larkspan::bridge
