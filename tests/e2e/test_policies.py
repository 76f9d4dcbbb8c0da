"""The web view's fixed answers to the page: script dialogs, new windows, downloads,
navigation, the camera, the file chooser and drag and drop."""

from __future__ import annotations

import os
import secrets
import subprocess
import time
import unittest
import urllib.parse
from pathlib import Path

import harness
import xdnd
from harness import AppTestCase, page, poll, x
from local_pages import FRONTEND, event_reports, local_url, serve_kit, start_on_local_page

OTHER_ORIGIN = f"http://localhost:{harness.PORT}"  # the same server, another origin


def check(name):
    return lambda data: isinstance(data, dict) and data.get("check") == name


def managed_windows(pid: int) -> set[int]:
    """The top-level windows of `pid` that the window manager manages."""
    # wmctrl fails now and then when a window goes away while it lists them.
    for _ in range(5):
        done = subprocess.run(["wmctrl", "-l", "-p"], capture_output=True, text=True, timeout=10)
        if done.returncode == 0:
            break
        time.sleep(0.1)
    else:
        raise RuntimeError(f"wmctrl -l -p failed: {done.stderr.strip()}")
    found = set()
    for line in done.stdout.splitlines():
        fields = line.split(None, 4)
        if len(fields) >= 3 and fields[2] == str(pid):
            found.add(int(fields[0], 16))
    return found


def click(window: harness.Window) -> None:
    """A left click in the middle of the window's client area."""
    g = window.geometry()
    window.activate()
    # No --sync: it waits for a move, and the pointer may already be there.
    x("xdotool", "mousemove", str(g.x + g.width // 2), str(g.y + g.height // 2), "click", "1")


# Covers the whole page, so that a click anywhere lands on it.
COVER = "<div style='position:fixed;inset:0'></div>"


class ScriptDialogTest(AppTestCase):
    """alert, confirm and prompt are answered at once, as if dismissed, without a dialog."""

    def test_dialogs_answer_as_dismissed_without_a_window(self):
        self.server.route("/", page("""
const t0 = performance.now();
alert("an alert");
const alertMs = performance.now() - t0;
const confirmed = confirm("a question");
const answer = prompt("a prompt", "the default text");
report({check: "dialogs", alertMs, confirmed, answer, totalMs: performance.now() - t0});
"""))
        app = self.launch()
        result = self.server.wait_report(check("dialogs")).data
        self.assertLess(result["alertMs"], 1000)
        self.assertIs(result["confirmed"], False)
        self.assertIsNone(result["answer"])
        self.assertLess(result["totalMs"], 2000)
        window = app.window()
        time.sleep(0.5)
        self.assertEqual(managed_windows(app.pid), {window.id})

    def test_a_page_that_asks_before_unloading_is_left(self):
        self.server.route("/", page("""
addEventListener("beforeunload", (event) => { event.preventDefault(); event.returnValue = "stay"; });
addEventListener("click", () => report({check: "clicked"}).then(() => { location.href = "/after"; }));
report({check: "ready"});
""", body=COVER))
        self.server.route("/after", page('report({check: "after"});'))
        app = self.launch()
        self.server.wait_report(check("ready"))
        # Click first: the engine asks before unloading only pages the user has touched.
        click(app.window())
        self.server.wait_report(check("clicked"))
        self.server.wait_report(check("after"))


class NewWindowTest(AppTestCase):
    """window.open gives null and a link aimed at a new window does nothing."""

    def test_no_window_is_created(self):
        self.server.route("/", page("""
addEventListener("click", () => {
  const opened = window.open("/popup", "_blank");
  document.getElementById("blank").click();
  report({check: "opened", isNull: opened === null});
});
report({check: "ready"});
""", body="<a id='blank' href='/popup-link' target='_blank'>new window</a>" + COVER))
        self.server.route("/popup", page('report({check: "popup"});'))
        self.server.route("/popup-link", page('report({check: "popup"});'))
        app = self.launch()
        self.server.wait_report(check("ready"))
        window = app.window()
        # From a click, so that the shell decides and not the pop-up blocker.
        click(window)
        self.assertTrue(self.server.wait_report(check("opened")).data["isNull"])
        time.sleep(1.5)
        self.assertEqual(managed_windows(app.pid), {window.id})
        self.assertEqual(self.server.requests_for("/popup"), [])
        self.assertEqual(self.server.requests_for("/popup-link"), [])
        self.assertFalse(any(check("popup")(r.data) for r in self.server.reports))


class DownloadAndNavigationTest(AppTestCase):
    """Nothing is downloaded and no save dialog appears; plain links go to any site."""

    ENGINE_DATA = {".local", ".cache", ".config", ".runtime"}

    def test_downloads_save_nothing_and_links_navigate(self):
        payload = secrets.token_hex(32).encode()
        self.server.route("/file.bin", payload, content_type="application/octet-stream")
        self.server.route("/archive.zip", b"PK\x05\x06" + bytes(18) + payload,
                          content_type="application/zip")
        # The service's page: a download link, then a plain link to another site,
        # whose page links to an archive, which the engine cannot show.
        self.server.route("/", page("""
const token = Math.random().toString(36).slice(2);
(async () => {
  await report({check: "loaded", token});
  document.getElementById("download").click();
  await new Promise((resolve) => setTimeout(resolve, 2500));
  await report({check: "still-here", token, href: location.href});
  document.getElementById("other-site").click();
})();
""", body="<a id='download' download href='/file.bin'>download</a>"
          f"<a id='other-site' href='{OTHER_ORIGIN}/next'>another site</a>"))
        self.server.route("/next", page("""
report({check: "next", href: location.href}).then(
  () => document.getElementById("archive").click());
""", body=f"<a id='archive' href='{harness.ORIGIN}/archive.zip'>archive</a>"))
        app = self.launch()
        loaded = self.server.wait_report(check("loaded")).data
        window = app.window()
        self.server.wait_request("/file.bin")
        still = self.server.wait_report(check("still-here")).data
        self.assertEqual(still["token"], loaded["token"])
        self.assertEqual(still["href"], f"{harness.ORIGIN}/")
        self.assertEqual(self.server.wait_report(check("next")).data["href"],
                         f"{OTHER_ORIGIN}/next")
        # The archive loads in place: what the engine shows for it is its own
        # business, but nothing is saved and no dialog asks where to.
        self.server.wait_request("/archive.zip")
        time.sleep(1.5)
        self.assertTrue(app.running())
        self.assertEqual(managed_windows(app.pid), {window.id}, "a save dialog appeared")
        self.assert_nothing_saved(app.home, payload)

    def assert_nothing_saved(self, home: Path, payload: bytes) -> None:
        for directory, _dirs, files in os.walk(home):
            for name in files:
                path = Path(directory, name)
                relative = path.relative_to(home)
                with self.subTest(file=str(relative)):
                    # The engine keeps its cookies, storage and caches in the
                    # XDG directories; nothing else may appear in the fresh home.
                    self.assertIn(relative.parts[0], self.ENGINE_DATA)
                    self.assertFalse(name.startswith(("file.bin", "archive")))
                    try:
                        content = path.read_bytes()
                    except OSError:
                        continue
                    self.assertNotIn(payload, content)


class CameraTest(AppTestCase):
    """The camera is granted without a prompt to the service's origin and local pages only."""

    def test_camera_by_origin(self):
        serve_kit(self.server)
        camera_page = (FRONTEND / "camera.html").read_text()
        self.server.route("/camera.html", camera_page)
        # The service's origin, then another origin of the same server, then a local page.
        last = local_url("camera.html")
        middle = f"{OTHER_ORIGIN}/camera.html?" + urllib.parse.urlencode({"next": last})
        first = "/camera.html?" + urllib.parse.urlencode({"next": middle})
        self.server.route("/", f"<!doctype html><script>location.href = {first!r};</script>")
        self.launch()
        results = [self.server.wait_report(check("camera"), count=n).data for n in (1, 2, 3)]
        service, other, local = results
        self.assertTrue(service["href"].startswith(f"{harness.ORIGIN}/camera.html"))
        self.assertEqual((service["ok"], service.get("tracks")), (True, 1), service)
        self.assertTrue(other["href"].startswith(f"{OTHER_ORIGIN}/camera.html"))
        self.assertEqual((other["ok"], other.get("name")), (False, "NotAllowedError"), other)
        self.assertTrue(local["href"].startswith("kavra://localhost/camera.html"))
        self.assertEqual((local["ok"], local.get("tracks")), (True, 1), local)


class FileChooserTest(AppTestCase):
    """A file input opens a modal open dialog; cancelling it gives the page nothing."""

    def setUp(self):
        super().setUp()
        self.server.route("/", page("""
const input = document.getElementById("files");
input.addEventListener("change", () =>
  report({check: "change", names: Array.from(input.files, (f) => f.name)}));
input.addEventListener("cancel", () => report({check: "cancel", count: input.files.length}));
report({check: "ready"});
""", body="<input id='files' type='file' style='position:fixed;inset:0;width:100%;height:100%'>"))
        # GTK's own open dialog prints a critical of its own when typed into
        # under this window manager; criticals are not fatal here.
        self.app = self.launch(env={"G_DEBUG": ""})
        self.server.wait_report(check("ready"))
        self.window = self.app.window()

    def open_dialog(self) -> harness.Window:
        before = managed_windows(self.app.pid)
        click(self.window)
        new = poll(lambda: managed_windows(self.app.pid) - before, harness.WAIT_TIMEOUT,
                   "an open dialog")
        self.assertEqual(len(new), 1)
        return harness.Window(new.pop())

    def wait_closed(self, dialog: harness.Window) -> None:
        poll(lambda: dialog.id not in managed_windows(self.app.pid), harness.WAIT_TIMEOUT,
             "the dialog to close")

    def test_escape_cancels_with_an_empty_selection(self):
        dialog = self.open_dialog()
        dialog.key("Escape")
        self.wait_closed(dialog)
        self.assertEqual(self.server.wait_report(check("cancel")).data["count"], 0)
        time.sleep(0.5)
        self.assertFalse(any(check("change")(r.data) for r in self.server.reports))

    def test_a_confirmed_file_reaches_the_page(self):
        chosen = self.app.home / "upload-me.txt"
        chosen.write_text("to upload")
        dialog = self.open_dialog()
        dialog.key("ctrl+l")
        time.sleep(0.5)  # the location entry opens in a later loop turn
        x("xdotool", "type", "--delay", "20", str(chosen))
        # The dialog looks the typed file up before it accepts Return; until
        # then Return does nothing, so press it again while the dialog is open.
        for _ in range(5):
            if dialog.id not in managed_windows(self.app.pid):
                break
            try:
                dialog.key("Return")
            except RuntimeError:  # closed meanwhile
                break
            time.sleep(1.0)
        self.wait_closed(dialog)
        self.assertEqual(self.server.wait_report(check("change")).data["names"], ["upload-me.txt"])


@unittest.skipIf(xdnd.available(), xdnd.available())
class DragAndDropTest(AppTestCase):
    """Every drag over the web view becomes drag page events; the page sees none itself."""

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        start_on_local_page(cls.server, "drop.html")
        cls.app = cls.launch_for_class()
        cls.server.wait_report(check("listening"))
        cls.window = cls.app.window()

    def setUp(self):
        super().setUp()
        self.server.clear_records()
        self.source = xdnd.DragSource()
        self.addCleanup(self.source.close)

    def events(self, name: str) -> list[dict]:
        return event_reports(self.server, f"kavra://{name}")

    def wait_event(self, name: str) -> dict:
        return self.server.wait_report(
            lambda d: isinstance(d, dict) and d.get("event") == f"kavra://{name}").data

    def points(self, *offsets: tuple[int, int]) -> list[tuple[int, int]]:
        g = self.window.geometry()
        return [(g.x + g.width // 2 + dx, g.y + g.height // 2 + dy) for dx, dy in offsets]

    def view_position(self, point: tuple[int, int], inner_height: int) -> dict:
        """A root position in the web view's coordinates (below the menu bar)."""
        g = self.window.geometry()
        menu_height = g.height - inner_height
        return {"x": point[0] - g.x, "y": point[1] - g.y - menu_height}

    def test_dropped_files_become_drag_events(self):
        dropped = self.app.home / "dropped file ü.txt"
        dropped.write_text("dropped")
        points = self.points((0, 0), (10, 5), (20, 10))
        result = self.source.drag(self.window.id, points, [dropped.as_uri()])

        enter = self.wait_event("drag-enter")
        drop = self.wait_event("drag-drop")
        inner_height = drop["inner"][1]
        self.assertEqual(enter["payload"], {"paths": [str(dropped)],
                                            "position": self.view_position(points[0], inner_height)})
        self.assertEqual(drop["payload"], {"paths": [str(dropped)],
                                           "position": self.view_position(points[-1], inner_height)})
        overs = [e["payload"] for e in self.events("drag-over")]
        self.assertEqual(overs, [{"position": self.view_position(p, inner_height)}
                                 for p in points[1:]])
        # Accepted as a copy, and the drop reported as a success.
        self.assertEqual(result.statuses, [(True, "XdndActionCopy")] * len(points))
        self.assertTrue(result.finished and result.drop_succeeded)
        time.sleep(0.5)
        self.assertEqual(self.events("drag-leave"), [])
        self.assertEqual([r.data for r in self.server.reports if "pageEvent" in r.data], [])

    def test_a_drag_that_leaves_ends_with_drag_leave(self):
        paths = [self.app.home / "one.txt", self.app.home / "two.txt"]
        for path in paths:
            path.write_text(path.name)
        result = self.source.drag(self.window.id, self.points((0, 0), (5, 5)),
                                  [p.as_uri() for p in paths] + ["https://example.com/x.png"],
                                  drop=False)
        self.assertEqual(self.wait_event("drag-enter")["payload"]["paths"], [str(p) for p in paths])
        self.assertIsNone(self.wait_event("drag-leave")["payload"])
        self.assertFalse(result.finished)
        time.sleep(0.5)
        self.assertEqual(self.events("drag-drop"), [])
        self.assertEqual([r.data for r in self.server.reports if "pageEvent" in r.data], [])


if __name__ == "__main__":
    unittest.main()
