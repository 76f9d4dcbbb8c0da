/*
 * Commands that let a page make images and read them back. new checks RGBA pixels and stores them
 * at once; from_bytes and from_path hand a loader to decode_into_table, which runs the load and
 * decode on the worker pool and then, on the main thread, adds the image to the calling web view's
 * resource table and replies with its id. rgba and size find an image by that id through
 * find_image.
 */
#include "extensions/image_extension.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <tuple>
#include <utility>
#include <variant>
#include <vector>

#include <fmt/format.h>
#include <boost/json/object.hpp>
#include <boost/json/serialize.hpp>

#include "icons/icon_check.hpp"
#include "icons/icon_image.hpp"
#include "platform/os_error.hpp"
#include "shell/resource_table.hpp"
#include "shell/shell.hpp"

namespace larkspan::extensions {

namespace {

using shell::Invocation;
using shell::Reply;
using shell::Shell;

struct NewArgs {
    std::vector<std::uint8_t> rgba;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    static auto keys() {
        return std::tuple{bridge::arg("rgba", &NewArgs::rgba),
                          bridge::arg("width", &NewArgs::width),
                          bridge::arg("height", &NewArgs::height)};
    }
};

struct FromBytesArgs {
    std::vector<std::uint8_t> bytes;
    static auto keys() { return std::tuple{bridge::arg("bytes", &FromBytesArgs::bytes)}; }
};

struct FromPathArgs {
    std::string path;
    static auto keys() { return std::tuple{bridge::arg("path", &FromPathArgs::path)}; }
};

struct RidArgs {
    std::uint32_t rid = 0;
    static auto keys() { return std::tuple{bridge::arg("rid", &RidArgs::rid)}; }
};

// The id goes back as a bare JSON number.
Result<bridge::Answer> rid_answer(std::uint32_t rid) {
    return bridge::Answer::ok_json(std::to_string(rid));
}

// The page's image under `rid`, or why there is none.
Result<std::shared_ptr<icons::IconImage>> find_image(Shell& shell, const Invocation& call,
                                                     std::uint32_t rid) {
    auto& resources = shell.resources(call.webview_label);
    // get_as yields nothing for an id of another type, so a second plain lookup tells "not an
    // image" from "invalid".
    if (auto image = resources.get_as<icons::IconImage>(rid)) return image;
    if (resources.get(rid)) return fail(fmt::format("resource id {} is not an image", rid));
    return fail(fmt::format("resource id {} is invalid", rid));
}

// Reads a regular file of at most max_file_bytes. Any thread.
Result<std::vector<std::uint8_t>> read_image_file(const std::string& path) {
    const auto failure = [&](std::string_view why) {
        return fail(fmt::format("cannot read the image file {}: {}", path, why));
    };
    // Not blocking: a FIFO must not hold the worker until a writer comes.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    // Failures carry the path and the system's text for errno.
    if (fd < 0) return failure(platform::os_error_text(errno));
    // Closes the descriptor on every return below.
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat info {};
    if (::fstat(fd, &info) != 0) return failure(platform::os_error_text(errno));
    // Directories, devices and FIFOs are refused here, before any read.
    if (!S_ISREG(info.st_mode)) return failure("not a regular file");
    // Checked before allocating, so a file over 64 MiB never gets a buffer.
    if (std::uint64_t(info.st_size) > ImageExtension::max_file_bytes) {
        return failure(fmt::format("larger than {} bytes", ImageExtension::max_file_bytes));
    }
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(info.st_size));
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t got = ::read(fd, bytes.data() + done, bytes.size() - done);
        // A read cut short by a signal is retried.
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return failure(platform::os_error_text(errno));
        if (got == 0) break;  // the file shrank while being read
        done += static_cast<std::size_t>(got);
    }
    // Trims to what was read when the file shrank.
    bytes.resize(done);
    return bytes;
}

// Decodes on the worker pool, then keeps the image in the page's resource
// table on the main thread and answers its id. When the page that asked has
// gone meanwhile, the image is dropped rather than kept for nobody.
void decode_into_table(Shell& shell, const Invocation& call,
                       std::function<Result<std::vector<std::uint8_t>>()> load, Reply reply) {
    // The labels are copied so that the tasks below hold their own strings rather than refer to
    // the call.
    const std::string window = call.window_label;
    const std::string webview = call.webview_label;
    // The generation is taken before any work; if the window's document generation differs by the
    // time the main-thread step runs, the image is refused.
    const std::uint64_t generation = shell.document_generation(window);
    shell.spawn([&shell, window, webview, generation, load = std::move(load),
                 reply = std::move(reply)]() mutable {
        auto bytes = load();
        // Load and decode errors are replied from the worker task as they come, without a trip to
        // the main thread.
        if (!bytes) return reply(std::unexpected(bytes.error()));
        // Decoding is capped at image_pixel_limit, 16 Mi pixels.
        auto image = shell.decode_image(*bytes, ImageExtension::image_pixel_limit);
        if (!image) return reply(std::unexpected(image.error()));
        shell.post([&shell, window, webview, generation, image = std::move(*image),
                    reply = std::move(reply)]() mutable {
            if (shell.document_generation(window) != generation) {
                return reply(fail("the page that asked for the image has gone"));
            }
            // Only after the generation check is the image added to the web view's table.
            const auto rid =
                shell.resources(webview).add(std::make_shared<icons::IconImage>(std::move(image)));
            reply(rid_answer(rid));
        });
    });
}

}  // namespace

ImageExtension::ImageExtension() {
    commands_.add(
        "new", [](Shell& shell, const Invocation& call, NewArgs args) -> Result<bridge::Answer> {
            // The page's pixels are moved into the image, which check_icon_image then vets against
            // the given width and height before anything is stored.
            icons::IconImage image;
            image.owned = std::move(args.rgba);
            image.width = args.width;
            image.height = args.height;
            if (auto checked = icons::check_icon_image(image); !checked) {
                return std::unexpected(checked.error());
            }
            return rid_answer(shell.resources(call.webview_label)
                                  .add(std::make_shared<icons::IconImage>(std::move(image))));
        });
    // The bytes come as {"bytes": [..]} or as the whole body of the call.
    commands_.add("from_bytes", [](Shell& shell, Invocation& call, Reply reply) {
        std::vector<std::uint8_t> bytes;
        const auto* json = std::get_if<boost::json::value>(&call.body);
        // A body that is not JSON, or a JSON array, is taken as the file's bytes; a JSON object is
        // read as {"bytes": [...]}.
        if (json == nullptr || json->is_array()) {
            // The file's bytes as the whole body: raw, or over the message
            // route a list of numbers.
            auto whole = bridge::body_bytes(call.body);
            if (!whole) {
                return reply(fail(
                    "invalid args `bytes` for command `from_bytes`: the body is a list but not "
                    "of bytes"));
            }
            bytes.assign(whole->begin(), whole->end());
        } else {
            auto args = bridge::read_args<FromBytesArgs>(call.command, call.body);
            if (!args) return reply(std::unexpected(args.error()));
            bytes = std::move(args->bytes);
        }
        decode_into_table(
            shell, call,
            [bytes = std::move(bytes)]() mutable -> Result<std::vector<std::uint8_t>> {
                return std::move(bytes);
            },
            std::move(reply));
    });
    commands_.add(
        "from_path", [](Shell& shell, const Invocation& call, FromPathArgs args, Reply reply) {
            // The path is read on the worker, under read_image_file's limits.
            decode_into_table(
                shell, call, [path = std::move(args.path)] { return read_image_file(path); },
                std::move(reply));
        });
    commands_.add("rgba",
                  [](Shell& shell, const Invocation& call, RidArgs args) -> Result<bridge::Answer> {
                      auto image = find_image(shell, call, args.rid);
                      if (!image) return std::unexpected(image.error());
                      // The answer is the raw RGBA bytes, not JSON.
                      const auto pixels = (*image)->rgba();
                      return bridge::Answer::ok_bytes(
                          std::string(reinterpret_cast<const char*>(pixels.data()), pixels.size()));
                  });
    commands_.add(
        "size", [](Shell& shell, const Invocation& call, RidArgs args) -> Result<bridge::Answer> {
            auto image = find_image(shell, call, args.rid);
            if (!image) return std::unexpected(image.error());
            // Answered as {"width": w, "height": h}.
            return bridge::Answer::ok_json(boost::json::serialize(
                boost::json::object{{"width", (*image)->width}, {"height", (*image)->height}}));
        });
}

}  // namespace larkspan::extensions
