/*
 * Evaluates a subset of URL pattern constructor strings. parse cuts the pattern at "://", "#", "?"
 * and the first "/" into component texts, compile turns each into tokens, and matches_from runs
 * each token list against the same URL component by backtracking recursion. On both sides the
 * scheme and host are lowercased and default ports are dropped before comparing.
 */
#include "bridge/url_pattern.hpp"

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "base/origin.hpp"
#include "base/text.hpp"

namespace larkspan::bridge {

namespace {

// One pattern element: a literal character, a "*" run, or a ":name" group whose name is discarded
// because only matching matters.
struct Token {
    enum class Kind { literal, wildcard, segment } kind;
    char literal = 0;
};

struct ComponentPattern {
    std::vector<Token> tokens;
    char separator = 0;  // a ":name" group never crosses it; 0: no limit
};

struct Pattern {
    // nullopt: left out, matches anything.
    std::optional<ComponentPattern> protocol, hostname, port, pathname, search, hash;
};

bool is_name_char(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_';
}

std::optional<ComponentPattern> compile(std::string_view text, char separator) {
    // Groups and modifiers are refused up front, even after a "\", so the whole pattern becomes
    // nullopt.
    if (text.find_first_of("(){}+") != std::string_view::npos) return std::nullopt;
    ComponentPattern component{{}, separator};
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // A trailing "\" has nothing to escape and falls through to a literal backslash.
        if (c == '\\' && i + 1 < text.size()) {
            component.tokens.push_back({Token::Kind::literal, text[++i]});
        } else if (c == '*') {
            component.tokens.push_back({Token::Kind::wildcard});
        } else if (c == ':' && i + 1 < text.size() && is_name_char(text[i + 1])) {
            while (i + 1 < text.size() && is_name_char(text[i + 1])) ++i;
            component.tokens.push_back({Token::Kind::segment});
        } else {
            component.tokens.push_back({Token::Kind::literal, c});
        }
    }
    return component;
}

bool matches_from(const ComponentPattern& pattern, std::size_t ti, std::string_view text) {
    if (ti == pattern.tokens.size()) return text.empty();
    const Token& token = pattern.tokens[ti];
    switch (token.kind) {
        case Token::Kind::literal:
            return !text.empty() && text.front() == token.literal &&
                   matches_from(pattern, ti + 1, text.substr(1));
        case Token::Kind::wildcard:
            // A wildcard tries every length from zero upward, so it matches the empty string and
            // tries the shortest fitting run first.
            for (std::size_t n = 0; n <= text.size(); ++n) {
                if (matches_from(pattern, ti + 1, text.substr(n))) return true;
            }
            return false;
        case Token::Kind::segment:
            // A segment needs at least one character and stops at the separator: with separator
            // ".", ":sub" matches "app" but not "app.x".
            for (std::size_t n = 1; n <= text.size(); ++n) {
                if (pattern.separator != 0 && text[n - 1] == pattern.separator) return false;
                if (matches_from(pattern, ti + 1, text.substr(n))) return true;
            }
            return false;
    }
    return false;
}

bool matches(const std::optional<ComponentPattern>& pattern, std::string_view text) {
    return !pattern || matches_from(*pattern, 0, text);
}

// Splits the constructor string into its components; nullopt when a
// component is outside the supported subset.
std::optional<Pattern> parse(std::string_view text) {
    const auto scheme_end = text.find("://");
    if (scheme_end == std::string_view::npos || scheme_end == 0) return std::nullopt;
    Pattern pattern;
    bool ok = true;
    // set records any compile failure in ok and keeps going; the pattern is rejected only at the
    // end.
    const auto set = [&](std::optional<ComponentPattern>& slot, std::string_view part,
                         char separator) {
        slot = compile(part, separator);
        ok = ok && slot.has_value();
    };
    set(pattern.protocol, ascii_lowercase(text.substr(0, scheme_end)), 0);

    std::string_view rest = text.substr(scheme_end + 3);
    // The hash is cut off before the query, so a "?" after "#" belongs to the hash.
    if (const auto hash = rest.find('#'); hash != std::string_view::npos) {
        set(pattern.hash, rest.substr(hash + 1), 0);
        rest = rest.substr(0, hash);
    }
    if (const auto query = rest.find('?'); query != std::string_view::npos) {
        set(pattern.search, rest.substr(query + 1), 0);
        rest = rest.substr(0, query);
    }
    std::string_view authority = rest;
    if (const auto slash = rest.find('/'); slash != std::string_view::npos) {
        set(pattern.pathname, rest.substr(slash), '/');
        authority = rest.substr(0, slash);
    }
    // Checked only after path, query and hash are removed, so "@" in those parts is still
    // accepted.
    if (authority.find_first_of("@[]") != std::string_view::npos) return std::nullopt;
    // Only a trailing run of digits or "*" becomes the port; otherwise the ":" stays in the
    // hostname text, where ":name" compiles as a segment. An empty port, as in "host:", counts too
    // and then matches only a URL without a port.
    if (const auto colon = authority.rfind(':'); colon != std::string_view::npos) {
        const std::string_view port = authority.substr(colon + 1);
        const bool is_port = port == "*" || std::ranges::all_of(port, [](char c) {
                                 return std::isdigit(static_cast<unsigned char>(c)) != 0;
                             });
        if (is_port) {
            // A default port is no port, as in the URL it is compared with.
            const bool is_default =
                is_default_port(ascii_lowercase(text.substr(0, scheme_end)), port);
            set(pattern.port, is_default ? std::string_view() : port, 0);
            authority = authority.substr(0, colon);
        }
    }
    set(pattern.hostname, ascii_lowercase(authority), '.');
    if (!ok) return std::nullopt;
    return pattern;
}

}  // namespace

std::optional<bool> url_pattern_matches(std::string_view pattern_text, boost::urls::url_view url) {
    const auto pattern = parse(pattern_text);
    if (!pattern) return std::nullopt;

    const std::string scheme = ascii_lowercase(url.scheme());
    std::string_view port = url.port();
    if (is_default_port(scheme, port)) port = {};
    std::string_view path = url.encoded_path();
    if (path.empty() && is_special_scheme(scheme)) path = "/";

    // Components are compared in encoded form, so a pattern must spell escapes as the URL does,
    // e.g. "%20" for a space.
    return matches(pattern->protocol, scheme) &&
           matches(pattern->hostname, ascii_lowercase(url.encoded_host())) &&
           matches(pattern->port, port) && matches(pattern->pathname, path) &&
           matches(pattern->search, url.encoded_query()) &&
           matches(pattern->hash, url.encoded_fragment());
}

}  // namespace larkspan::bridge
