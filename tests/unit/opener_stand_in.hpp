#pragma once

// A temporary folder of stand-in programs, put first on PATH for one test.

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace larkspan::opener::testing_support {

// Words a page could send that a shell, or an option parser, would read as
// something else. Each must arrive as one unchanged argument.
inline const std::vector<std::string>& hostile_words() {
    static const std::vector<std::string> words{
        "https://example.com/a b?q=1&r=2#f",
        "it's \"quoted\" \\ back",
        "line1\nline2\r\n",
        "--help",
        "-a",
        "$(touch /tmp/opener-pwned)",
        "`id`; rm -rf ~ | cat > /dev/null & wait",
        "*",
        "~",
        "",
        " leading and trailing ",
        "tab\there",
    };
    return words;
}

class StandInPrograms {
  public:
    StandInPrograms() {
        std::string templ =
            (std::filesystem::temp_directory_path() / "opener-stand-in-XXXXXX").string();
        if (mkdtemp(templ.data()) == nullptr) ADD_FAILURE() << "mkdtemp failed";
        dir_ = templ;
        const char* path = std::getenv("PATH");
        saved_path_ = path ? path : "";
        setenv("PATH", (dir_ + ":/usr/bin:/bin").c_str(), 1);
        // Writes its arguments NUL-separated, then renames the file into
        // place so a reader never sees half of it.
        write_script("record", "for a in \"$@\"; do printf '%s\\0' \"$a\"; done > " + dir_ +
                                   "/args.tmp\nmv " + dir_ + "/args.tmp " + dir_ + "/args\n");
        // The desktop launcher: records how it was started, then its arguments.
        write_script("xdg-open",
                     "set -e\n"
                     "streams=$(readlink /proc/$$/fd/0 /proc/$$/fd/1 /proc/$$/fd/2)\n"
                     "{ cut -d' ' -f6 /proc/$$/stat; echo $$; echo \"$streams\"; } > " +
                         dir_ + "/proc.tmp\nmv " + dir_ + "/proc.tmp " + dir_ + "/proc\n" +
                         "exec " + dir_ + "/record \"$@\"\n");
    }
    StandInPrograms(const StandInPrograms&) = delete;
    StandInPrograms& operator=(const StandInPrograms&) = delete;
    ~StandInPrograms() {
        setenv("PATH", saved_path_.c_str(), 1);
        std::filesystem::remove_all(dir_);
    }

    const std::string& dir() const { return dir_; }

    void write_script(const std::string& name, const std::string& body) const {
        const std::string path = dir_ + "/" + name;
        std::ofstream(path) << "#!/bin/sh\n" << body;
        std::filesystem::permissions(path, std::filesystem::perms::owner_all);
    }

    void remove(const std::string& name) const { std::filesystem::remove(dir_ + "/" + name); }

    // Waits for a file a stand-in writes, takes its content and removes it.
    std::optional<std::string> take_file(
        const std::string& name,
        std::chrono::milliseconds timeout = std::chrono::seconds(10)) const {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        const std::string path = dir_ + "/" + name;
        while (std::chrono::steady_clock::now() < deadline) {
            if (std::filesystem::exists(path)) {
                std::ifstream in(path, std::ios::binary);
                std::stringstream content;
                content << in.rdbuf();
                std::filesystem::remove(path);
                return content.str();
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return std::nullopt;
    }

    // The arguments the last recording program got; none when it did not run.
    std::optional<std::vector<std::string>> take_args(
        std::chrono::milliseconds timeout = std::chrono::seconds(10)) const {
        auto content = take_file("args", timeout);
        if (!content) return std::nullopt;
        return split(*content, '\0');
    }

    static std::vector<std::string> split(const std::string& text, char separator) {
        std::vector<std::string> parts;
        std::string part;
        for (char c : text) {
            if (c == separator) {
                parts.push_back(part);
                part.clear();
            } else {
                part += c;
            }
        }
        return parts;
    }

  private:
    std::string dir_;
    std::string saved_path_;
};

}  // namespace larkspan::opener::testing_support
