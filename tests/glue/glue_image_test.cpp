// The image extension through the bridge on the fake backend: images kept in
// the page's resource table, decoding on the worker pool, and every bad input
// answered with a failure the page can read.
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <boost/json/parse.hpp>

#include "extensions/image_extension.hpp"
#include "tests/glue/glue_fixture.hpp"

namespace larkspan::fake {
namespace {

namespace fs = std::filesystem;

// The page's view of one answer. `ok` holds only when the Kavra-Response header reads "ok"; a
// missing response or header counts as a failure.
struct Outcome {
    bool ok = false;
    std::string body;  // the answer: JSON, or the bytes of a byte answer
};

// Sends one command from the local page and runs the loop until it is
// answered (decoding answers from the worker pool, through the loop).
Outcome call(Glue& glue, std::string_view command, std::string body,
             std::string_view content_type = "application/json") {
    // Builds the request with the fixture's key and local origin, then overwrites its
    // Content-Type. This lets byte bodies be sent as application/octet-stream.
    auto request = ipc_request(command, std::move(body));
    for (auto& [name, value] : request.headers) {
        if (name == "Content-Type") value = std::string(content_type);
    }
    auto exchange = glue.main().ipc_request(std::move(request));
    // Runs at most 10000 turns. A turn that runs no task sleeps 1 ms so a worker can post its
    // answer, so a command that never settles ends the loop instead of hanging the test.
    for (int turn = 0; turn < 10000 && !exchange->settled(); ++turn) {
        if (glue.backend.drain() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_TRUE(exchange->settled()) << command;
    // An exchange left unanswered yields an empty, failed Outcome. If it never settled at all, the
    // EXPECT above has already reported it.
    if (!exchange->response) return {};
    const std::string* kind = find_header(exchange->response->headers, "Kavra-Response");
    return {kind != nullptr && *kind == "ok", exchange->response->body};
}

// Failure answers are JSON strings, so the text is parsed out. A success is turned into "(success
// …)" instead of being parsed as a string, so a comparison with an expected message fails with the
// body shown.
std::string failure(const Outcome& outcome) {
    if (outcome.ok) return fmt::format("(success {})", outcome.body);
    return std::string(boost::json::parse(outcome.body).as_string());
}

std::string image_body(std::uint32_t rid) {
    return fmt::format(R"({{"rid":{}}})", rid);
}

// A resource id answer is a bare JSON number, such as "3". On failure the expectation is recorded
// and 0 is returned.
std::uint32_t rid_of(const Outcome& outcome) {
    EXPECT_TRUE(outcome.ok) << outcome.body;
    return outcome.ok ? static_cast<std::uint32_t>(std::stoul(outcome.body)) : 0;
}

class GlueImage : public testing::Test {
  protected:
    // Every test starts with the main window showing local_page, so each call comes from the local
    // origin the grants expect.
    GlueImage() { glue_.start(); }

    std::string size_of(std::uint32_t rid) {
        const auto answer = call(glue_, "plugin:image|size", image_body(rid));
        return answer.ok ? answer.body : failure(answer);
    }

    Glue glue_;
};

// Twelve bytes make three RGBA pixels for a 3x1 image. The rgba answer is those raw bytes, written
// in octal escapes (\10 is 8, \14 is 12), and the image is the main page's only resource.
TEST_F(GlueImage, NewKeepsThePixelsAndAnswersTheirSize) {
    const auto made = call(glue_, "plugin:image|new",
                           R"({"rgba":[1,2,3,4,5,6,7,8,9,10,11,12],"width":3,"height":1})");
    const auto rid = rid_of(made);
    EXPECT_EQ(size_of(rid), R"({"width":3,"height":1})");
    const auto pixels = call(glue_, "plugin:image|rgba", image_body(rid));
    ASSERT_TRUE(pixels.ok);
    EXPECT_EQ(pixels.body, std::string("\1\2\3\4\5\6\7\10\11\12\13\14"));
    EXPECT_EQ(glue_.shell.resources("main").size(), 1u);
}

TEST_F(GlueImage, NewChecksTheSizeAgainstThePixels) {
    struct Case {
        const char* body;
        std::string expected;
    };
    // Each case is refused with its own message. In the largest case, 4294967295 × 4294967295 =
    // 18446744065119617025, which still fits in 64 bits, while the 4 bytes supply only 1 pixel.
    const std::vector<Case> cases{
        {R"({"rgba":[0,0,0,0],"width":0,"height":1})",
         "The specified dimensions (0x1) must be greater than zero."},
        {R"({"rgba":[],"width":0,"height":4})",
         "The specified dimensions (0x4) must be greater than zero."},
        {R"({"rgba":[0,0,0,0,0,0,0,0,0,0,0,0,0,0,0],"width":2,"height":2})",
         "The length of the `rgba` argument (15) isn't divisible by 4, making it impossible to "
         "interpret as 32bpp RGBA pixels."},
        {R"({"rgba":[0,0,0,0,0,0,0,0],"width":4,"height":4})",
         "The specified dimensions (4x4) don't match the number of pixels supplied by the `rgba` "
         "argument (2). For those dimensions, the expected pixel count is 16."},
        // The product of the largest sizes does not wrap around.
        {R"({"rgba":[0,0,0,0],"width":4294967295,"height":4294967295})",
         "The specified dimensions (4294967295x4294967295) don't match the number of pixels "
         "supplied by the `rgba` argument (1). For those dimensions, the expected pixel count is "
         "18446744065119617025."},
        {R"({"rgba":"AAAA","width":1,"height":1})",
         "invalid args `rgba` for command `new`: invalid type: string \"AAAA\", expected a "
         "sequence"},
        {R"({"rgba":{"0":1},"width":1,"height":1})",
         "invalid args `rgba` for command `new`: invalid type: map, expected a sequence"},
        {R"({"rgba":[0,0,256,0],"width":1,"height":1})",
         "invalid args `rgba` for command `new`: invalid value: integer `256`, expected u8"},
        {R"({"rgba":[0,0,-1,0],"width":1,"height":1})",
         "invalid args `rgba` for command `new`: invalid value: integer `-1`, expected u8"},
        {R"({"rgba":[0,0,0.5,0],"width":1,"height":1})",
         "invalid args `rgba` for command `new`: invalid type: floating point `0.5`, expected "
         "u8"},
        {R"({"rgba":[0,0,null,0],"width":1,"height":1})",
         "invalid args `rgba` for command `new`: invalid type: null, expected u8"},
        {R"({"rgba":[0,0,0,0],"width":-1,"height":1})",
         "invalid args `width` for command `new`: invalid type: integer `-1`, expected u32"},
        {R"({"rgba":[0,0,0,0],"width":4294967296,"height":1})",
         "invalid args `width` for command `new`: invalid type: integer `4294967296`, expected "
         "u32"},
        {R"({"rgba":[0,0,0,0],"width":1,"height":"1"})",
         "invalid args `height` for command `new`: invalid type: string \"1\", expected u32"},
        {R"({"rgba":[0,0,0,0],"width":1})",
         "invalid args `height` for command `new`: command new missing required key height"},
    };
    // Each body is sent alone; SCOPED_TRACE names the body in any failure.
    for (const auto& [body, expected] : cases) {
        SCOPED_TRACE(body);
        EXPECT_EQ(failure(call(glue_, "plugin:image|new", body)), expected);
    }
    // None of the refused calls created anything in the main page's resource table.
    EXPECT_EQ(glue_.shell.resources("main").size(), 0u);
}

// The same fake format is sent in three forms: a JSON object with a bytes list, a raw octet-stream
// body, and a bare JSON list as the whole body.
TEST_F(GlueImage, FromBytesDecodesAJsonListOrABinaryBody) {
    // "fake-image 2x3" as the fake backend reads it.
    std::string list = "[";
    // Appends each character's decimal code, with a comma before every code but the first. While
    // only "[" is present, list.size() is 1, so no comma is written.
    for (char c : std::string_view("fake-image 2x3")) {
        list += fmt::format("{}{}", list.size() > 1 ? "," : "", int(c));
    }
    list += "]";
    const auto from_list =
        call(glue_, "plugin:image|from_bytes", fmt::format(R"({{"bytes":{}}})", list));
    EXPECT_EQ(size_of(rid_of(from_list)), R"({"width":2,"height":3})");

    const auto from_raw =
        call(glue_, "plugin:image|from_bytes", "fake-image 4x1", "application/octet-stream");
    const auto rid = rid_of(from_raw);
    EXPECT_EQ(size_of(rid), R"({"width":4,"height":1})");
    const auto pixels = call(glue_, "plugin:image|rgba", image_body(rid));
    // The fake decoder's pixel n is (n, n, n, 255), so a 4x1 image gives n from 0 to 3. The length
    // 16 is passed explicitly because the literal contains NUL bytes.
    EXPECT_EQ(pixels.body, std::string("\0\0\0\xff\1\1\1\xff\2\2\2\xff\3\3\3\xff", 16));
    // The limit the extension passed to the backend's decoder is its own image_pixel_limit.
    EXPECT_EQ(glue_.backend.decode_limit(), extensions::ImageExtension::image_pixel_limit);

    // A list of byte values as the whole body (the message route's form).
    const auto from_list_body = call(glue_, "plugin:image|from_bytes", list);
    EXPECT_EQ(size_of(rid_of(from_list_body)), R"({"width":2,"height":3})");
    // A list holding 256 is not a list of bytes, so the body is refused as bad arguments before
    // any decoding.
    EXPECT_EQ(failure(call(glue_, "plugin:image|from_bytes", "[1,2,256]")),
              "invalid args `bytes` for command `from_bytes`: the body is a list but not of bytes");
}

TEST_F(GlueImage, FromBytesReportsWhatCannotBeDecoded) {
    // Bytes that do not spell the fake format, and an empty body, are both reported by the fake
    // decoder as unsupported.
    EXPECT_EQ(failure(call(glue_, "plugin:image|from_bytes", R"({"bytes":[137,80,78,71]})")),
              "cannot decode the image: unsupported format");
    EXPECT_EQ(failure(call(glue_, "plugin:image|from_bytes", "", "application/octet-stream")),
              "cannot decode the image: unsupported format");
    // 4097 × 4097 = 16785409 pixels, which exceeds 16777216 (4096 × 4096), so the decoded size is
    // refused.
    EXPECT_EQ(failure(call(glue_, "plugin:image|from_bytes", "fake-image 4097x4097",
                           "application/octet-stream")),
              "cannot decode the image: it is 4097x4097 pixels, more than the 16777216 pixels an "
              "image may have");
    // A body without the bytes key, or with a value above 255, is refused as bad arguments.
    EXPECT_EQ(failure(call(glue_, "plugin:image|from_bytes", R"({"data":[1]})")),
              "invalid args `bytes` for command `from_bytes`: command from_bytes missing required "
              "key bytes");
    EXPECT_EQ(failure(call(glue_, "plugin:image|from_bytes", R"({"bytes":[1,2,300]})")),
              "invalid args `bytes` for command `from_bytes`: invalid value: integer `300`, "
              "expected u8");
    EXPECT_EQ(glue_.shell.resources("main").size(), 0u);
}

// Prepares a readable fake image, a file one byte over the size limit, and a FIFO, in a directory
// named by the process id.
TEST_F(GlueImage, FromPathReadsARegularFile) {
    const fs::path directory = fs::temp_directory_path() / fmt::format("glue-image-{}", ::getpid());
    fs::create_directories(directory);
    const fs::path image = directory / "a.img";
    std::ofstream(image) << "fake-image 5x2";
    const fs::path big = directory / "big.img";
    std::ofstream(big).close();
    // The file is grown with resize_file without writing any data. The expected message shows the
    // limit as 67108864.
    fs::resize_file(big, extensions::ImageExtension::max_file_bytes + 1);
    const fs::path fifo = directory / "fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);

    const auto path_body = [](const fs::path& path) {
        return fmt::format(R"({{"path":"{}"}})", path.string());
    };
    EXPECT_EQ(size_of(rid_of(call(glue_, "plugin:image|from_path", path_body(image)))),
              R"({"width":5,"height":2})");
    // A missing file reports the operating system's error text and code.
    EXPECT_EQ(failure(call(glue_, "plugin:image|from_path", path_body(directory / "none.png"))),
              fmt::format("cannot read the image file {}: No such file or directory (os error 2)",
                          (directory / "none.png").string()));
    EXPECT_EQ(failure(call(glue_, "plugin:image|from_path", path_body(directory))),
              fmt::format("cannot read the image file {}: not a regular file", directory.string()));
    // A FIFO without a writer neither blocks the worker nor is read.
    EXPECT_EQ(failure(call(glue_, "plugin:image|from_path", path_body(fifo))),
              fmt::format("cannot read the image file {}: not a regular file", fifo.string()));
    EXPECT_EQ(
        failure(call(glue_, "plugin:image|from_path", path_body(big))),
        fmt::format("cannot read the image file {}: larger than 67108864 bytes", big.string()));
    EXPECT_EQ(failure(call(glue_, "plugin:image|from_path", R"({"path":5})")),
              "invalid args `path` for command `from_path`: invalid type: integer `5`, expected a "
              "string");
    // Only the readable image was kept; each refused path left nothing behind.
    EXPECT_EQ(glue_.shell.resources("main").size(), 1u);
    fs::remove_all(directory);
}

// A menu handle lives in the same resource table as images. Its id is therefore valid but of the
// wrong kind, and create_default answers an array whose first element is that id.
TEST_F(GlueImage, UnknownFreedAndForeignIdsAreRefused) {
    const auto rid =
        rid_of(call(glue_, "plugin:image|new", R"({"rgba":[1,1,1,1],"width":1,"height":1})"));
    const auto menu = call(glue_, "plugin:menu|create_default", "{}");
    ASSERT_TRUE(menu.ok);
    const std::uint32_t menu_rid =
        boost::json::parse(menu.body).as_array().at(0).to_number<std::uint32_t>();

    EXPECT_EQ(size_of(menu_rid), fmt::format("resource id {} is not an image", menu_rid));
    EXPECT_EQ(failure(call(glue_, "plugin:image|rgba", image_body(menu_rid))),
              fmt::format("resource id {} is not an image", menu_rid));
    // Only two ids have been handed out in this fixture, so 999 is unknown.
    EXPECT_EQ(size_of(999), "resource id 999 is invalid");
    EXPECT_EQ(failure(call(glue_, "plugin:image|size", R"({"rid":-3})")),
              "invalid args `rid` for command `size`: invalid type: integer `-3`, expected u32");
    EXPECT_EQ(failure(call(glue_, "plugin:image|rgba", "{}")),
              "invalid args `rid` for command `rgba`: command rgba missing required key rid");

    // After close, the same id reads as invalid rather than as another kind, because the table
    // entry is gone.
    ASSERT_TRUE(call(glue_, "plugin:resources|close", image_body(rid)).ok);
    EXPECT_EQ(size_of(rid), fmt::format("resource id {} is invalid", rid));
    EXPECT_EQ(failure(call(glue_, "plugin:image|rgba", image_body(rid))),
              fmt::format("resource id {} is invalid", rid));
}

// The request is sent directly, not through call, so the commit can happen before the loop runs
// the decoded answer.
TEST_F(GlueImage, AnImageDecodedForAPageThatHasGoneIsDropped) {
    auto exchange = glue_.main().ipc_request(
        ipc_request("plugin:image|from_bytes",
                    R"({"bytes":[102,97,107,101,45,105,109,97,103,101,32,49,120,49]})"));
    // The page is replaced before the decoded image reaches the loop.
    glue_.main().commit(std::string(local_page));
    // The loop runs until the exchange settles. The check below expects the new document's
    // resource table to stay empty.
    for (int turn = 0; turn < 10000 && !exchange->settled(); ++turn) {
        if (glue_.backend.drain() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(glue_.shell.resources("main").size(), 0u);
}

}  // namespace
}  // namespace larkspan::fake
