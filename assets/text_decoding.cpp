/*
 * Decodes percent escapes in URL text and rewrites arbitrary bytes as valid UTF-8. repair_utf8
 * classifies each lead byte into a sequence length plus the range its second byte may take. It
 * then walks the continuation bytes, copying a complete sequence or emitting one U+FFFD for the
 * bytes it walked.
 */
#include "assets/text_decoding.hpp"

#include <cstdint>

namespace larkspan::assets {

namespace {

int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

constexpr std::string_view replacement_character = "\xEF\xBF\xBD";

// Length of the sequence a lead byte starts and the range its second byte must
// fall in (which excludes overlongs, surrogates and code points past U+10FFFF).
struct LeadByte {
    int length = 0;
    std::uint8_t second_min = 0x80;
    std::uint8_t second_max = 0xBF;
};

LeadByte classify(std::uint8_t lead) {
    if (lead >= 0xC2 && lead <= 0xDF) return {2};
    if (lead == 0xE0) return {3, 0xA0, 0xBF};
    if (lead == 0xED) return {3, 0x80, 0x9F};
    if (lead >= 0xE1 && lead <= 0xEF) return {3};
    if (lead == 0xF0) return {4, 0x90, 0xBF};
    if (lead >= 0xF1 && lead <= 0xF3) return {4};
    if (lead == 0xF4) return {4, 0x80, 0x8F};
    // Leads 0x80 to 0xC1 and 0xF5 to 0xFF reach this case: length 0, so each becomes its own
    // U+FFFD.
    return {0};
}

}  // namespace

std::string percent_decode(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Decoding is a single pass: "%2541" gives "%41", not "A", and "%2F" turns into a real
        // "/".
        if (text[i] == '%' && i + 2 < text.size()) {
            const int high = hex_value(text[i + 1]);
            const int low = hex_value(text[i + 2]);
            if (high >= 0 && low >= 0) {
                out.push_back(static_cast<char>(high * 16 + low));
                i += 2;
                continue;
            }
        }
        out.push_back(text[i]);
    }
    return out;
}

std::string repair_utf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    std::size_t i = 0;
    while (i < bytes.size()) {
        const auto lead = static_cast<std::uint8_t>(bytes[i]);
        if (lead < 0x80) {
            out.push_back(bytes[i++]);
            continue;
        }
        const LeadByte kind = classify(lead);
        if (kind.length == 0) {
            out.append(replacement_character);
            ++i;
            continue;
        }
        // Walk the continuation bytes; stop at the first that does not fit.
        std::size_t end = i + 1;
        // The loop stops early at the end of input, so a sequence cut off there is also shorter
        // than kind.length.
        for (int k = 1; k < kind.length && end < bytes.size(); ++k, ++end) {
            const auto byte = static_cast<std::uint8_t>(bytes[end]);
            const auto min = k == 1 ? kind.second_min : std::uint8_t{0x80};
            const auto max = k == 1 ? kind.second_max : std::uint8_t{0xBF};
            if (byte < min || byte > max) break;
        }
        // A byte that breaks the sequence is not consumed. For E2 82 41, two bytes are walked and
        // replaced by one U+FFFD; decoding resumes at 41, giving U+FFFD then "A".
        if (end - i == static_cast<std::size_t>(kind.length)) {
            out.append(bytes.substr(i, end - i));
        } else {
            out.append(replacement_character);
        }
        i = end;
    }
    return out;
}

}  // namespace larkspan::assets
