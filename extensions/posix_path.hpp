#pragma once

#include <string>
#include <string_view>
#include <vector>

// Path text operations with POSIX rules: "/" is the only separator, nothing
// touches the file system. The path commands answer with these.
namespace larkspan::extensions::posix_path {

// The last name of `path`, trailing separators ignored; `ext` is cut from its
// end when the name ends with it and is longer than it ("a.txt", ".txt" → "a").
std::string basename(std::string_view path, std::string_view ext = {});

// Everything before the last name: "/a/b/" → "/a", "a" → ".", "/" → "/".
std::string dirname(std::string_view path);

// The last name's extension from its last dot: "a.tar.gz" → ".gz", "a." → ".",
// ".profile" → "" (a leading dot marks a hidden name, not an extension).
std::string extname(std::string_view path);

bool is_absolute(std::string_view path);

// Drops "." and empty names, folds "name/..", keeps leading ".." of a relative
// path and one trailing separator; "" → ".".
std::string normalize(std::string_view path);

// The non-empty parts joined with "/" and normalized; no parts → ".".
std::string join(const std::vector<std::string>& parts);

// An absolute path: the parts taken right to left until one is absolute,
// placed after `working_directory` when none is; normalized, no trailing
// separator.
std::string resolve(const std::vector<std::string>& parts, std::string_view working_directory);

}  // namespace larkspan::extensions::posix_path
