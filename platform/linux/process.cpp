#include "platform/linux/process.hpp"

#include <cerrno>
#include <csignal>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fmt/format.h>

#include "platform/os_error.hpp"

namespace larkspan::platform::linux_desktop {
namespace {

constexpr std::string_view default_path = "/usr/local/bin:/usr/bin:/bin";

class FileDescriptor {
  public:
    explicit FileDescriptor(int fd = -1) : fd_(fd) {}
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    ~FileDescriptor() { reset(); }

    int get() const { return fd_; }
    void reset() {
        if (fd_ >= 0) close(fd_);
        fd_ = -1;
    }

  private:
    int fd_;
};

// Descriptors 0-2 are about to be replaced in the child; keep ours above them.
int above_standard_streams(int fd) {
    if (fd < 0 || fd > 2) return fd;
    const int moved = fcntl(fd, F_DUPFD_CLOEXEC, 3);
    const int saved = errno;
    close(fd);
    errno = saved;
    return moved;
}

bool is_executable_file(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
           access(path.c_str(), X_OK) == 0;
}

// Reports why the child could not run the program, then ends it. Only
// async-signal-safe calls are allowed between fork and exec.
[[noreturn]] void fail_child(int status_fd, int error) {
    [[maybe_unused]] const ssize_t written = write(status_fd, &error, sizeof error);
    _exit(127);
}

// Marks every descriptor from `first` to `last` close-on-exec, for kernels
// without close_range's CLOSE_RANGE_CLOEXEC (before 5.11).
void close_from(int first, int last) {
    for (int fd = first; fd <= last; ++fd) {
        const int flags = fcntl(fd, F_GETFD);
        if (flags >= 0) fcntl(fd, F_SETFD, flags | FD_CLOEXEC);
    }
}

[[noreturn]] void run_child(const char* path, char* const* argv, int null_fd, int status_fd,
                            bool detach, int max_fd) {
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    struct sigaction default_action {};
    default_action.sa_handler = SIG_DFL;
    sigaction(SIGPIPE, &default_action, nullptr);

    if (detach) {
        const pid_t second = fork();
        if (second < 0) fail_child(status_fd, errno);
        if (second > 0) _exit(0);
        if (setsid() < 0) fail_child(status_fd, errno);
    }
    for (int stream = 0; stream <= 2; ++stream) {
        if (dup2(null_fd, stream) < 0) fail_child(status_fd, errno);
    }
    // The program gets descriptors 0-2 and nothing else of ours, whether
    // or not it was opened close-on-exec (libraries open some without).
    // Marked rather than closed, so the status pipe works until exec.
    if (close_range(3, ~0U, CLOSE_RANGE_CLOEXEC) < 0) close_from(3, max_fd);
    execve(path, argv, environ);
    fail_child(status_fd, errno);
}

int wait_for(pid_t pid) {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return status;
}

// Starts the program; answers the pid of the process to wait for.
Result<pid_t> start(const std::vector<std::string>& argv, bool detach) {
    if (argv.empty()) return fail(os_error_text(EINVAL));
    auto path = find_program(argv.front());
    if (!path) return std::unexpected(path.error());

    // Everything the child uses is made before fork.
    std::vector<char*> words;
    words.reserve(argv.size() + 1);
    for (const auto& word : argv) words.push_back(const_cast<char*>(word.c_str()));
    words.push_back(nullptr);

    FileDescriptor null_device(above_standard_streams(open("/dev/null", O_RDWR | O_CLOEXEC)));
    if (null_device.get() < 0) return fail(os_error_text(errno));
    // The child writes its errno here when it cannot run the program; a
    // successful exec closes the pipe unwritten.
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) < 0) return fail(os_error_text(errno));
    FileDescriptor status_read(above_standard_streams(ends[0]));
    FileDescriptor status_write(above_standard_streams(ends[1]));
    if (status_read.get() < 0 || status_write.get() < 0) return fail(os_error_text(errno));

    const long open_max = sysconf(_SC_OPEN_MAX);
    const int max_fd = open_max > 0 && open_max < 65536 ? static_cast<int>(open_max) - 1 : 65535;

    const pid_t pid = fork();
    if (pid < 0) return fail(os_error_text(errno));
    if (pid == 0)
        run_child(path->c_str(), words.data(), null_device.get(), status_write.get(), detach,
                  max_fd);
    status_write.reset();

    int child_error = 0;
    ssize_t got = 0;
    do {
        got = read(status_read.get(), &child_error, sizeof child_error);
    } while (got < 0 && errno == EINTR);
    const bool failed = got == static_cast<ssize_t>(sizeof child_error);
    // The intermediate process of a detached start exits at once.
    if (detach || failed) wait_for(pid);
    if (failed) return fail(os_error_text(child_error));
    return pid;
}

}  // namespace

Result<std::string> find_program(std::string_view name) {
    if (name.find('/') != std::string_view::npos) return std::string(name);
    if (!name.empty()) {
        const char* variable = getenv("PATH");
        std::string_view folders = variable != nullptr ? variable : default_path;
        while (true) {
            const std::size_t end = folders.find(':');
            // An empty entry is the current folder. Views and one format call:
            // assigning "." to a std::string here trips GCC 12's -Wrestrict at -O3.
            std::string_view folder = folders.substr(0, end);
            if (folder.empty()) folder = ".";
            std::string candidate = fmt::format("{}/{}", folder, name);
            if (is_executable_file(candidate)) return candidate;
            if (end == std::string_view::npos) break;
            folders.remove_prefix(end + 1);
        }
    }
    return fail(os_error_text(ENOENT));
}

Result<void> spawn_detached(const std::vector<std::string>& argv) {
    auto started = start(argv, true);
    if (!started) return std::unexpected(started.error());
    return {};
}

Result<int> run_to_exit(const std::vector<std::string>& argv) {
    auto started = start(argv, false);
    if (!started) return std::unexpected(started.error());
    return wait_for(*started);
}

}  // namespace larkspan::platform::linux_desktop
