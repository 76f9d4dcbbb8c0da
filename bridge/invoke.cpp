#include "bridge/invoke.hpp"

#include <boost/json/serialize.hpp>
#include <boost/json/string.hpp>

namespace larkspan::bridge {

Answer Answer::error(std::string_view message) {
    return {Kind::failure, boost::json::serialize(boost::json::string(message))};
}

}  // namespace larkspan::bridge
