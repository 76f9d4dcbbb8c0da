/*
 * Reads scope entries from JSON. read_entry_raw decides between the URL and path forms and uses
 * read_application for the app rule; read_entry then compiles a URL pattern or resolves a path's
 * base directory. Application::accepts is the with check used both by matches_url and by the path
 * scope's program check.
 */
#include "opener/scope_entry.hpp"

#include <boost/json/object.hpp>

namespace larkspan::opener {

bool Application::accepts(const std::optional<std::string>& with) const {
    switch (kind_) {
        case Kind::default_handler:
            return !with.has_value();
        case Kind::any:
            return true;
        case Kind::none:
            return false;
        case Kind::named:
            return with.has_value() && *with == program_;
    }
    // Reached only if the kind holds a value outside the enum.
    return false;
}

Result<Application> read_application(const boost::json::value* value) {
    if (value == nullptr || value->is_null()) return Application();
    // true gives any, which accepts both a named program and none; false gives none, which accepts
    // nothing.
    if (value->is_bool()) {
        return Application::of(value->get_bool() ? Application::Kind::any
                                                 : Application::Kind::none);
    }
    if (value->is_string()) return Application::named(std::string(value->get_string()));
    return fail("data did not match any variant of untagged enum Application");
}

Result<EntryRaw> read_entry_raw(const boost::json::value& value) {
    if (const auto* object = value.if_object()) {
        auto app = read_application(object->if_contains("app"));
        // The forms are tried in order; a bad `app` spoils both.
        if (app) {
            for (const auto kind : {EntryRaw::Kind::url, EntryRaw::Kind::path}) {
                const auto* field =
                    object->if_contains(kind == EntryRaw::Kind::url ? "url" : "path");
                if (field != nullptr && field->is_string()) {
                    return EntryRaw{kind, std::string(field->get_string()), *app};
                }
            }
        }
    }
    return fail("data did not match any variant of untagged enum EntryRaw");
}

bool Entry::matches_url(std::string_view url_text, const std::optional<std::string>& with) const {
    // An entry whose pattern is absent never matches; the with check runs only after the URL
    // itself has matched.
    return is_url() && url && url->matches(url_text, GlobMatchOptions::for_urls()) &&
           app.accepts(with);
}

Result<Entry> read_entry(const boost::json::value& value, const BaseDirectoryResolver& resolver) {
    auto raw = read_entry_raw(value);
    if (!raw) return std::unexpected(raw.error());
    Entry entry;
    entry.kind = raw->kind;
    entry.app = raw->app;
    if (raw->kind == EntryRaw::Kind::url) {
        auto pattern = GlobPattern::compile(raw->text);
        if (!pattern) return std::unexpected(pattern.error());
        entry.url = std::move(*pattern);
        return entry;
    }
    // A missing base directory is not an error: the entry is kept with its written text and no
    // resolved path.
    auto path = resolve_scope_path(raw->text, resolver);
    if (!path) return std::unexpected(path.error());
    entry.written_path = std::move(raw->text);
    entry.path = std::move(*path);
    return entry;
}

}  // namespace larkspan::opener
