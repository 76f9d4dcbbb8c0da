/*
 * Assembles the application context from compiled-in configuration, assets, icon, package
 * information and capabilities. Before building the rest, it checks that the dev URL parses as an
 * absolute URI and the start URL as a URI reference, throwing runtime_error otherwise.
 */
#include "shell/context.hpp"

#include <stdexcept>

#include <boost/url/parse.hpp>

#include "config/build_settings.hpp"

namespace larkspan::shell {

namespace {

// The compiled-in texts must parse; a build with a malformed one cannot start.
void require_url(std::string_view text, bool absolute) {
    // error() of a successful parse is an empty error code, so the test below is true only on
    // failure.
    auto parsed = absolute ? boost::urls::parse_absolute_uri(text).error()
                           : boost::urls::parse_uri_reference(text).error();
    if (parsed) {
        throw std::runtime_error("called `Result::unwrap()` on an `Err` value: " +
                                 parsed.message());
    }
}

}  // namespace

Context build_context() {
    Context context;
    context.config = config::make_config();
    // Dereferences dev_url, which must therefore be set in the built-in configuration.
    require_url(*context.config.build.dev_url, true);
    require_url(config::start_url_setting(), false);
    context.assets = assets::embedded_assets();
    context.default_window_icon = icons::default_window_icon();
    context.package = config::make_package_info();
    context.pattern = context.config.security.pattern;
    context.capabilities = bridge::make_capability_set();
    return context;
}

}  // namespace larkspan::shell
