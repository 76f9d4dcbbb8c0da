/*
 * Stands in for the toolkit in tests. FakeBackend keeps a mutex-guarded task queue that run drains
 * until quit sets a status, and it holds timers until fire_timers is called. FakeWindow registers
 * itself in the backend under its label, records handed-over scripts and popups, and passes
 * simulated engine events to the delegate: scheme requests, script messages, page commits, window
 * events and web process ends. decode_image accepts only a textual "fake-image WxH" form. Most
 * calls assert that they run on the thread that built the backend.
 */
#include "tests/glue/fake_backend.hpp"

#include <cstdio>
#include <string_view>
#include <utility>

#include <fmt/format.h>

#include "base/ui_thread.hpp"

namespace larkspan::fake {

// The label falls back to "main" when the spec has no definition, and the window registers under
// that label, so a second window with the same label takes over the map entry.
FakeWindow::FakeWindow(FakeBackend& backend, platform::WindowSpec spec,
                       platform::WebViewDelegate& delegate)
    : backend_(backend),
      spec_(std::move(spec)),
      delegate_(delegate),
      label_(spec_.definition ? spec_.definition->label : std::string("main")),
      document_url_(spec_.start_url) {
    if (spec_.definition) title_text = spec_.definition->title;
    backend_.windows_[label_] = this;
    // Built with the application menu, as the toolkit's windows are.
    menu = backend_.menu_;
    on_menu = backend_.on_menu_;
}

FakeWindow::~FakeWindow() {
    // Erases the entry only while it still points at this window, so destroying a window whose
    // label was taken over keeps the newer one registered.
    auto found = backend_.windows_.find(label_);
    if (found != backend_.windows_.end() && found->second == this) backend_.windows_.erase(found);
}

std::shared_ptr<SchemeExchange> FakeWindow::ipc_request(HttpRequest request) {
    LARKSPAN_ASSERT_UI_THREAD();
    auto exchange = std::make_shared<SchemeExchange>();
    // The engine hands the body over only when asked, in one piece here.
    auto body = std::make_shared<std::string>(std::move(request.body));
    // Clearing leaves the request the delegate sees with an empty body; the bytes are reachable
    // only through the handle's read.
    request.body.clear();
    platform::SchemeBody handle{
        .read =
            [exchange, body](std::size_t limit, std::function<void(Result<std::string>)> done) {
                exchange->body_read = true;
                // A body over the limit fails with body_too_large, and body_read is set even then;
                // for example, an 11-byte body with a limit of 10 fails.
                if (body->size() > limit) return done(fail(body_too_large(limit)));
                done(std::move(*body));
            },
        .leave_unanswered = [exchange] { exchange->left_unanswered = true; },
    };
    delegate_.on_scheme_request(label_, "ipc", std::move(request), std::move(handle),
                                [exchange](HttpResponse response) {
                                    LARKSPAN_ASSERT_UI_THREAD();
                                    // Counting every call lets a test check that an exchange got
                                    // exactly one response rather than none or two.
                                    ++exchange->responses;
                                    exchange->response = std::move(response);
                                });
    return exchange;
}

void FakeWindow::message(std::string text) {
    LARKSPAN_ASSERT_UI_THREAD();
    delegate_.on_script_message(label_, std::move(text), document_url_);
}

void FakeWindow::commit(std::string url) {
    LARKSPAN_ASSERT_UI_THREAD();
    document_url_ = std::move(url);
    delegate_.on_page_committed(label_);
}

void FakeWindow::event(const shell::WindowEvent& event) {
    LARKSPAN_ASSERT_UI_THREAD();
    delegate_.on_window_event(label_, event);
}

void FakeWindow::web_process_terminated() {
    LARKSPAN_ASSERT_UI_THREAD();
    delegate_.on_web_process_terminated(label_);
}

void FakeWindow::evaluate_script(std::string script) {
    LARKSPAN_ASSERT_UI_THREAD();
    // Scripts handed to a destroyed window are dropped, not recorded.
    if (!destroyed) scripts.push_back(std::move(script));
}

void FakeWindow::destroy() {
    LARKSPAN_ASSERT_UI_THREAD();
    // The exchange makes destroy idempotent: the Destroyed event reaches the delegate only on the
    // first call.
    if (std::exchange(destroyed, true)) return;
    event(shell::window_event::Destroyed{});
}

void FakeWindow::after_pending_scripts(std::function<void()> done) {
    // The scripts handed over so far run before the next loop turn.
    backend_.post(std::move(done));
}

std::optional<platform::Monitor> FakeWindow::current_monitor() const {
    // An explicitly set monitor wins; otherwise the backend's first monitor is used, and with no
    // monitors there is none.
    if (monitor) return monitor;
    if (backend_.monitor_list.empty()) return std::nullopt;
    return backend_.monitor_list.front();
}

FakeBackend::FakeBackend() {
    base::claim_ui_thread();
}

FakeBackend::~FakeBackend() = default;

// Can be called from any thread. The task is queued under the lock and the waiting loop is
// notified after the lock is released.
void FakeBackend::post(std::function<void()> task) {
    {
        std::lock_guard lock(mutex_);
        queue_.push_back(std::move(task));
    }
    posted_.notify_all();
}

void FakeBackend::post_after(std::chrono::milliseconds, std::function<void()> task) {
    LARKSPAN_ASSERT_UI_THREAD();
    // The delay is ignored; timers wait until a test calls fire_timers.
    timers_.push_back(std::move(task));
}

std::optional<std::function<void()>> FakeBackend::next_task() {
    std::lock_guard lock(mutex_);
    // Once quit has set a status, no queued task is handed out, so drain stops even with work
    // left.
    if (queue_.empty() || status_) return std::nullopt;
    auto task = std::move(queue_.front());
    queue_.pop_front();
    return task;
}

std::size_t FakeBackend::drain() {
    LARKSPAN_ASSERT_UI_THREAD();
    std::size_t ran = 0;
    while (auto task = next_task()) {
        (*task)();
        ++ran;
    }
    return ran;
}

void FakeBackend::fire_timers() {
    LARKSPAN_ASSERT_UI_THREAD();
    // Swapping the list out first means timers added while these run wait for the next
    // fire_timers.
    auto timers = std::exchange(timers_, {});
    for (auto& timer : timers) timer();
}

std::size_t FakeBackend::pending() const {
    std::lock_guard lock(mutex_);
    return queue_.size();
}

FakeWindow* FakeBackend::window(const std::string& label) const {
    auto found = windows_.find(label);
    return found == windows_.end() ? nullptr : found->second;
}

int FakeBackend::run(platform::LoopHooks hooks) {
    LARKSPAN_ASSERT_UI_THREAD();
    // A quit that came before run skips the start hook.
    if (!status_ && hooks.start) hooks.start();
    while (true) {
        drain();
        std::unique_lock lock(mutex_);
        // Sleeps until a task is posted or quit is called, then loops back to drain the queue or
        // leave.
        posted_.wait(lock, [this] { return status_ || !queue_.empty(); });
        if (status_) break;
    }
    // What is still queued never runs: the loop has stopped.
    return *status_;
}

void FakeBackend::quit(int status) {
    LARKSPAN_ASSERT_UI_THREAD();
    {
        std::lock_guard lock(mutex_);
        // The first quit decides the status, and later calls are ignored.
        if (status_) return;
        status_ = status;
    }
    posted_.notify_all();
}

Result<void> FakeWindow::set_menu(platform::Menu new_menu, platform::MenuActivation on_activate) {
    LARKSPAN_ASSERT_UI_THREAD();
    if (destroyed) return fail("the window is closed");
    menu = std::move(new_menu);
    on_menu = std::move(on_activate);
    return {};
}

Result<void> FakeWindow::popup_menu(platform::Submenu shown,
                                    std::optional<platform::ContentPoint> at,
                                    platform::MenuActivation on_activate) {
    LARKSPAN_ASSERT_UI_THREAD();
    if (destroyed) return fail("the window is closed");
    popups.push_back(Popup{std::move(shown), at, std::move(on_activate)});
    return {};
}

Result<void> FakeBackend::set_menu(shell::Menu menu, platform::MenuActivation on_activate) {
    LARKSPAN_ASSERT_UI_THREAD();
    menu_ = std::move(menu);
    on_menu_ = std::move(on_activate);
    return {};
}

Result<std::unique_ptr<platform::Window>> FakeBackend::create_window(
    platform::WindowSpec spec, platform::WebViewDelegate& delegate) {
    LARKSPAN_ASSERT_UI_THREAD();
    return std::make_unique<FakeWindow>(*this, std::move(spec), delegate);
}

Result<icons::IconImage> FakeBackend::decode_image(std::span<const std::uint8_t> bytes,
                                                   std::uint64_t max_pixels) {
    // Records the limit so that tests can check what the caller passed.
    decode_limit_ = max_pixels;
    const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    constexpr std::string_view fake_image_magic = "fake-image ";
    unsigned width = 0;
    unsigned height = 0;
    char rest = 0;
    // The trailing %c makes sscanf return 3 when anything follows the size, so "fake-image 4x3"
    // decodes but "fake-image 4x3 " fails.
    if (!text.starts_with(fake_image_magic) ||
        std::sscanf(std::string(text.substr(fake_image_magic.size())).c_str(), "%ux%u%c", &width,
                    &height, &rest) != 2) {
        return fail("cannot decode the image: unsupported format");
    }
    const std::uint64_t pixels = std::uint64_t(width) * height;
    // For example, 300x300 gives 90000 pixels, which fails under a limit of 65536, as does any
    // zero width or height.
    if (pixels == 0 || pixels > max_pixels) {
        return fail(
            fmt::format("cannot decode the image: it is {}x{} pixels, more than the {} "
                        "pixels an image may have",
                        width, height, max_pixels));
    }
    icons::IconImage image;
    image.width = width;
    image.height = height;
    image.owned.reserve(pixels * 4);
    for (std::uint64_t n = 0; n < pixels; ++n) {
        // Each pixel is an opaque grey of shade n mod 256, four bytes, so owned ends up with
        // pixels * 4 bytes.
        const auto shade = static_cast<std::uint8_t>(n % 256);
        image.owned.insert(image.owned.end(), {shade, shade, shade, 255});
    }
    return image;
}

}  // namespace larkspan::fake
