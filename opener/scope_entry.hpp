#pragma once

#include <optional>
#include <string>
#include <string_view>

#include <boost/json/value.hpp>

#include "base/error.hpp"
#include "opener/glob.hpp"
#include "opener/scope_path.hpp"

namespace larkspan::opener {

// Which program an entry lets a page name with `with`.
class Application {
  public:
    enum class Kind {
        default_handler,  // absent or null: the system's handler only, no `with`
        any,              // true: any program or the default handler
        none,             // false: nothing; the entry never matches
        named,            // a string: exactly that program
    };

    Application() = default;
    static Application named(std::string program) { return {Kind::named, std::move(program)}; }
    static Application of(Kind kind) { return {kind, {}}; }

    Kind kind() const { return kind_; }
    const std::string& program() const { return program_; }

    // Whether a request naming `with` (or no program) passes this rule.
    bool accepts(const std::optional<std::string>& with) const;

  private:
    Application(Kind kind, std::string program) : kind_(kind), program_(std::move(program)) {}

    Kind kind_ = Kind::default_handler;
    std::string program_;
};

// Reads an `app` value; null pointer or JSON null is the default handler.
// Anything but null, a boolean or a string fails with
// "data did not match any variant of untagged enum Application".
Result<Application> read_application(const boost::json::value* value);

// A scope entry as written: `{"url": …}` or `{"path": …}`, each with an optional `app`.
struct EntryRaw {
    enum class Kind { url, path };
    Kind kind = Kind::url;
    std::string text;  // the URL pattern or the path, as written
    Application app;
};

// Reads the written form, trying the URL form first. An object that fits
// neither form (a missing or mistyped field, an unreadable `app`) fails with
// "data did not match any variant of untagged enum EntryRaw".
Result<EntryRaw> read_entry_raw(const boost::json::value& value);

// A scope entry ready for matching.
struct Entry {
    EntryRaw::Kind kind = EntryRaw::Kind::url;
    std::optional<GlobPattern> url;   // URL entries: the compiled pattern
    std::string written_path;         // path entries: the path as written
    std::optional<std::string> path;  // path entries: resolved; none when its directory is missing
    Application app;

    bool is_url() const { return kind == EntryRaw::Kind::url; }
    bool is_path() const { return kind == EntryRaw::Kind::path; }

    // A URL entry matches when its pattern matches the whole text
    // (case-sensitive, `*` crossing "/") and its rule accepts `with`.
    bool matches_url(std::string_view url, const std::optional<std::string>& with) const;
};

// Reads an entry: compiles the URL pattern ("Pattern syntax error near
// position {}: {}") or resolves the path's base-directory variable.
Result<Entry> read_entry(const boost::json::value& value, const BaseDirectoryResolver& resolver);

}  // namespace larkspan::opener
