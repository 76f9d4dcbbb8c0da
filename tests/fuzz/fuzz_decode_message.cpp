// Feeds arbitrary post-message texts to the decoder and, when one decodes,
// renders an answer script for it.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include <boost/url/url_view.hpp>

#include "bridge/answer_script.hpp"
#include "bridge/decode_message.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const boost::urls::url_view frame("https://larkspan.orvane.ru/");
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto decoded = larkspan::bridge::decode_post_message(text, frame);
    if (decoded) {
        (void)larkspan::bridge::answer_script(larkspan::bridge::Answer::ok_json(decoded->command),
                                              decoded->callback, decoded->error);
    }
    return 0;
}
