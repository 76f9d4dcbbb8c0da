"""The path and image commands in the real application: one run of the local
fixture page path_image.html (images decoded by the real decoder, the path
commands against the run's HOME and working directory), and the same calls
from the remote start page, which is refused them."""

from __future__ import annotations

import base64
import struct
import tempfile
import zlib
from pathlib import Path

import harness
from local_pages import check_report, failure, refusal, serve_kit, start_on_local_page

# Two RGBA pixels per row, two rows: opaque red, half-transparent green,
# opaque blue, and one of each channel's own value.
PIXELS = [255, 0, 0, 255, 0, 255, 0, 128, 0, 0, 255, 255, 10, 20, 30, 40]


def png(width: int, height: int, rgba: list[int], *, declared: tuple[int, int] | None = None) -> bytes:
    """A PNG of RGBA pixels (rows from the top); `declared` is the size its
    header names instead."""
    w, h = declared or (width, height)

    def chunk(kind: bytes, data: bytes) -> bytes:
        return (struct.pack(">I", len(data)) + kind + data
                + struct.pack(">I", zlib.crc32(kind + data)))

    raw = b"".join(b"\0" + bytes(rgba[y * width * 4:(y + 1) * width * 4]) for y in range(height))
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 6, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b""))


def ico(width: int, height: int, rgba: list[int]) -> bytes:
    """An icon file holding one 32-bit bitmap image."""
    pixels = b"".join(bytes(rgba[(y * width + x) * 4 + i] for i in (2, 1, 0, 3))
                      for y in reversed(range(height)) for x in range(width))
    mask = b"\0" * (((width + 31) // 32) * 4) * height
    header = struct.pack("<IiiHHIIiiII", 40, width, height * 2, 1, 32, 0,
                         len(pixels) + len(mask), 0, 0, 0, 0)
    image = header + pixels + mask
    entry = struct.pack("<BBBBHHII", width % 256, height % 256, 0, 0, 1, 32, len(image), 22)
    return struct.pack("<HHH", 0, 1, 1) + entry + image


def b64(data: bytes) -> str:
    return base64.b64encode(data).decode()


def image_answer(width: int, height: int, rgba: list[int]) -> dict:
    return {"made": {"ok": True, "isNumber": True},
            "size": {"ok": True, "value": {"width": width, "height": height}},
            "rgba": rgba}


class LocalPathImageTest(harness.AppTestCase):
    """One run of path_image.html."""

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.files = tempfile.TemporaryDirectory(prefix="larkspan-e2e-images-")
        folder = Path(cls.files.name)
        (folder / "wide.png").write_bytes(png(4, 1, PIXELS))
        start_on_local_page(
            cls.server, "path_image.html",
            png=b64(png(2, 2, PIXELS)), ico=b64(ico(2, 2, PIXELS)),
            truncated=b64(png(2, 2, PIXELS)[:40]),
            huge=b64(png(1, 1, PIXELS[:4], declared=(60000, 60000))),
            file=str(folder / "wide.png"), missing=str(folder / "none.png"))
        cls.app = cls.launch_for_class()

    @classmethod
    def tearDownClass(cls):
        super().tearDownClass()
        cls.files.cleanup()

    def test_path_commands_answer_with_posix_rules_and_the_run_directories(self):
        data = check_report(self.server, "path", timeout=harness.START_TIMEOUT)
        home = str(self.app.home)
        self.assertEqual(data["join"], {"ok": True, "value": "a/c/d.txt"})
        self.assertEqual(data["basename"], {"ok": True, "value": "report"})
        self.assertEqual(data["dirname"], {"ok": True, "value": "/x/y"})
        self.assertEqual(data["extname"], {"ok": True, "value": ".gz"})
        self.assertEqual(data["isAbsolute"], {"ok": True, "value": False})
        self.assertEqual(data["normalize"], {"ok": True, "value": "/a/b"})
        # The application runs in its HOME.
        self.assertEqual(data["resolve"], {"ok": True, "value": f"{home}/inner/file"})
        self.assertEqual(data["home"], {"ok": True, "value": f"{home}/notes"})
        self.assertEqual(data["appData"],
                         {"ok": True, "value": f"{home}/.local/share/ru.orvane.larkspan"})
        self.assertEqual(data["unknown"], failure(
            "invalid args `directory` for command `resolve_directory`: invalid value: string "
            "\"Homes\", expected a base directory name such as \"Home\" or \"AppData\", or its "
            "number from 1 to 23"))
        self.assertEqual(data["badType"], failure(
            "invalid args `paths` for command `join`: invalid type: string \"a/b\", expected a "
            "sequence"))

    def test_images_are_made_decoded_read_and_freed(self):
        data = check_report(self.server, "image", timeout=harness.START_TIMEOUT)
        self.assertEqual(data["new"], image_answer(2, 1, [255, 0, 0, 255, 0, 0, 255, 128]))
        self.assertEqual(data["png"], image_answer(2, 2, PIXELS))
        self.assertEqual(data["ico"], image_answer(2, 2, PIXELS))
        self.assertEqual(data["file"], image_answer(4, 1, PIXELS))
        missing = str(Path(self.files.name) / "none.png")
        self.assertEqual(data["missing"], failure(
            f"cannot read the image file {missing}: No such file or directory (os error 2)"))
        self.assertFalse(data["truncated"]["ok"], data["truncated"])
        self.assertTrue(data["truncated"]["error"].startswith("cannot decode the image: "),
                        data["truncated"])
        self.assertEqual(data["huge"], failure(
            "cannot decode the image: it is 60000x60000 pixels, more than the 16777216 pixels an "
            "image may have"))
        self.assertEqual(data["notImage"], failure(
            "cannot decode the image: unsupported format (PNG or ICO expected)"))
        self.assertEqual(data["mismatch"], failure(
            "The specified dimensions (2x2) don't match the number of pixels supplied by the "
            "`rgba` argument (2). For those dimensions, the expected pixel count is 4."))
        self.assertEqual(data["closed"], {"ok": True, "value": None})
        self.assertFalse(data["afterClose"]["ok"])
        self.assertRegex(data["afterClose"]["error"], r"^resource id \d+ is invalid$")


REMOTE_PAGE = """<script src='/bridge_kit.js'></script>
<script>
'use strict';
const call = (command, args) => kit.settle(kit.invoke(command, args));
(async () => {
  kit.report({
    check: 'remote',
    join: await call('plugin:path|join', { paths: ['a', 'b'] }),
    resolveDirectory: await call('plugin:path|resolve_directory', { directory: 'Home' }),
    newImage: await call('plugin:image|new', { rgba: [0, 0, 0, 255], width: 1, height: 1 }),
    fromBytes: await call('plugin:image|from_bytes', { bytes: [137, 80, 78, 71] }),
  });
})();
</script>
"""


class RemotePathImageTest(harness.AppTestCase):
    """The loopback start page is granted none of these commands."""

    def test_remote_page_is_refused_path_and_image_commands(self):
        serve_kit(self.server)
        self.server.route("/", harness.page(body=REMOTE_PAGE))
        self.launch()
        data = check_report(self.server, "remote", timeout=harness.START_TIMEOUT)
        self.assertEqual(data["join"], refusal("plugin:path|join"))
        self.assertEqual(data["resolveDirectory"], refusal("plugin:path|resolve_directory"))
        self.assertEqual(data["newImage"], refusal("plugin:image|new"))
        self.assertEqual(data["fromBytes"], refusal("plugin:image|from_bytes"))
