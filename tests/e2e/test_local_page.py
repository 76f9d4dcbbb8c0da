"""Local pages (kavra://localhost) in the real engine: the commands granted to
them, routing and refusals, resources, channels, the embedded page and the
window's page events."""

from __future__ import annotations

import errno
import re
import http.server
import socket
import subprocess
import threading
import time
import unittest

import harness
from local_pages import (check_report, event_reports, failure, local_url, refusal,
                         start_on_local_page, wait_event)

DEV_SERVER_PORT = 3000


class DevServer:
    """A listener on localhost:3000, where the embedded page forwards to."""

    def __init__(self):
        self.paths: list[str] = []
        self.arrived = threading.Event()
        self._servers: list[http.server.HTTPServer] = []

    def start(self) -> str | None:
        """Listens on the loopback addresses of "localhost"; returns why not, or None."""
        outer = self

        class Handler(http.server.BaseHTTPRequestHandler):
            def log_message(self, *args):
                pass

            def do_GET(self):
                outer.paths.append(self.path)
                outer.arrived.set()
                body = b"<!doctype html><title>dev server</title>"
                self.send_response(200)
                self.send_header("Content-Type", "text/html")
                self.send_header("Content-Length", str(len(body)))
                self.end_headers()
                self.wfile.write(body)

        class V6Server(http.server.HTTPServer):
            address_family = socket.AF_INET6

        for server_class, host in ((http.server.HTTPServer, "127.0.0.1"), (V6Server, "::1")):
            try:
                self._servers.append(server_class((host, DEV_SERVER_PORT), Handler))
            except OSError as error:
                if error.errno == errno.EADDRINUSE:
                    self.stop()
                    return f"localhost:{DEV_SERVER_PORT} is taken by another program"
                # No IPv6 loopback here: IPv4 alone must do.
        if not self._servers:
            return f"cannot listen on localhost:{DEV_SERVER_PORT}"
        for server in self._servers:
            threading.Thread(target=server.serve_forever, daemon=True).start()
        return None

    def stop(self):
        for server in self._servers:
            server.shutdown()
            server.server_close()
        self._servers.clear()


class LocalPageBridgeTest(harness.AppTestCase):
    """One run of tests/e2e/frontend/bridge.html, which ends on the embedded page."""

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.dev_server = DevServer()
        cls.dev_server_missing = cls.dev_server.start()
        start_on_local_page(cls.server, "bridge.html")
        cls.app = cls.launch_for_class()

    @classmethod
    def tearDownClass(cls):
        super().tearDownClass()
        cls.dev_server.stop()

    def check(self, name: str) -> dict:
        return check_report(self.server, name, timeout=harness.START_TIMEOUT)

    def test_local_page_has_the_globals_and_reports_cross_origin(self):
        data = self.check("globals")
        self.assertEqual(data["isKavra"], True)
        self.assertEqual((data["internals"], data["ipc"]), ("object", "object"))
        origin = self.server.wait_request(harness.REPORT_PATH).header("Origin")
        self.assertEqual(origin, "kavra://localhost")

    def test_app_commands_answer_the_identity(self):
        data = self.check("app")
        self.assertEqual(data["name"], {"ok": True, "value": "Larkspan"})
        self.assertEqual(data["version"], {"ok": True, "value": "0.1.0"})
        self.assertEqual(data["identifier"], {"ok": True, "value": "ru.orvane.larkspan"})

    def test_commands_are_routed_and_refused_as_granted(self):
        answers = self.check("routing")["answers"]
        expected = {
            # Granted and answered: the window's title, not the page's.
            "plugin:window|title": {"ok": True, "value": "Larkspan"},
            "plugin:window|close": refusal("plugin:window|close"),
            "plugin:opener|open_path": refusal("plugin:opener|open_path"),
            # Refused before any extension is looked up.
            "plugin:nosuch|x": refusal("plugin:nosuch|x"),
            "plugin:window|Title": refusal("plugin:window|Title"),
            # Granted, but no tray extension is registered.
            "plugin:tray|set_title": failure("plugin tray not found"),
            "hello": failure("Command hello not found"),
            "x": failure("Command x not found"),
            "print": refusal("plugin:webview|print"),
        }
        for command, answer in expected.items():
            with self.subTest(command=command):
                self.assertEqual(answers[command], answer)

    def test_raw_payload_reaches_the_command_as_bytes(self):
        data = self.check("raw_payload")
        self.assertEqual(data["error"], "invalid args `event` for command `listen`: command listen "
                                        "expected a value for key event but the IPC call used a "
                                        "bytes payload")

    def test_menu_resource_is_closed_once(self):
        data = self.check("menu_resource")
        self.assertTrue(data["created"]["ok"], data)
        rid = data["created"]["value"][0]
        self.assertIsInstance(rid, int)
        self.assertEqual(data["first"], {"ok": True, "value": None})
        self.assertFalse(data["second"]["ok"], data)
        self.assertIn(str(rid), data["second"]["error"])

    def test_channel_delivers_every_message_then_the_end(self):
        assert_stream_complete(self, self.check("channel"))

    def test_channel_data_queue_is_empty_after_the_stream(self):
        data = self.check("channel_queue_empty")
        self.assertEqual(data["queuedCount"], 5)
        for number, answer in enumerate(data["fetches"]):
            with self.subTest(data_number=number):
                self.assertEqual(answer, failure("data not found"))
        self.assertEqual(data["missing"], failure("missing channel id header"))

    def test_embedded_page_is_served_for_every_local_path(self):
        answers = self.check("index_page")["answers"]
        for path, answer in answers.items():
            with self.subTest(path=path):
                self.assertEqual(answer["status"], 200)
                self.assertEqual(answer["type"], "text/html")
                self.assertIn("<title>Larkspan</title>", answer["text"])
                self.assertIn("Загрузка приложения…", answer["text"])
                self.assertIn('content="0; url=http://localhost:3000"', answer["text"])

    def test_zz_embedded_page_forwards_to_the_dev_server(self):
        # bridge.html goes to kavra://localhost/index once its checks are done.
        self.check("done")
        if self.dev_server_missing:
            self.skipTest(self.dev_server_missing)
        self.assertTrue(self.dev_server.arrived.wait(harness.WAIT_TIMEOUT),
                        "nothing arrived at localhost:3000")
        self.assertEqual(self.dev_server.paths[0], "/")


class MessageRouteTest(harness.AppTestCase):
    """One run of bridge_fallback.html: a local page whose content policy blocks
    the bridge scheme, so that calls and channel fetches go over the message route."""

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        start_on_local_page(cls.server, "bridge_fallback.html")
        cls.app = cls.launch_for_class()

    def check(self, name: str) -> dict:
        return check_report(self.server, name, timeout=harness.START_TIMEOUT)

    def test_commands_are_answered_over_the_message_route(self):
        data = self.check("message_route")
        self.assertEqual(data["name"], {"ok": True, "value": "Larkspan"})
        self.assertEqual(data["close"], refusal("plugin:window|close"))
        self.assertEqual(data["title"], {"ok": True, "value": "Larkspan"})
        fallback = [w for w in data["warnings"] if "IPC custom protocol failed" in w]
        self.assertEqual(len(fallback), 1, data["warnings"])

    def test_channel_delivers_over_the_message_route(self):
        assert_stream_complete(self, self.check("message_route_channel"))

    def test_channel_data_queue_is_empty_after_the_stream(self):
        data = self.check("message_route_queue_empty")
        self.assertEqual(data["queuedCount"], 3)
        for number, answer in enumerate(data["fetches"]):
            with self.subTest(data_number=number):
                self.assertEqual(answer, failure("data not found"))


def assert_stream_complete(test: unittest.TestCase, data: dict) -> None:
    """Every message of the plan arrived with the right content, then the end message."""
    plan = data["plan"]
    test.assertIsNone(data["answer"])
    test.assertEqual(data["end"], {"end": True, "index": len(plan)})
    test.assertEqual(sorted(data["arrival"]), list(range(len(plan))))
    for result in data["results"]:
        with test.subTest(index=result.get("index"), kind=result.get("kind"),
                          size=result.get("size")):
            test.assertTrue(result["ok"], result)
    # Messages evaluated into the page directly arrive in the order sent.
    inline = [i for i in data["arrival"]
              if plan[i]["size"] < (1024 if plan[i]["kind"] == "bytes" else 8192)]
    test.assertEqual(inline, sorted(inline))


@harness.x11_only("moves and resizes with xdotool, focus with a second X client; "
                  "test_wayland covers these events under Wayland")
class WindowEventsTest(harness.AppTestCase):
    """Resize, move, focus and close requests of the window as a local page sees them."""

    listen = "resize,move,focus,blur,close-requested,destroyed"

    def test_window_events_reach_a_listening_local_page(self):
        start_on_local_page(self.server, "window_events.html", listen=self.listen, release="1")
        app = self.launch()
        window = app.window()
        check_report(self.server, "listening", timeout=harness.START_TIMEOUT)

        with self.subTest("resize"):
            window.resize(1200, 760)
            resized = wait_event(self.server, "kavra://resize",
                                 lambda d: d["payload"]["width"] == 1200)
            # The web view is the content area: the page's own viewport.
            self.assertEqual(set(resized["payload"]), {"width", "height"})
            geometry = window.geometry()
            self.assertEqual(geometry.width, 1200)
            self.assertLess(resized["payload"]["height"], geometry.height)  # the menu bar
            final = poll_last(self.server, "kavra://resize")
            self.assertEqual([final["payload"]["width"], final["payload"]["height"]],
                             [round(v * final["ratio"]) for v in final["inner"]])

        with self.subTest("move"):
            harness.x("xdotool", "windowmove", "--sync", str(window.id), "150", "120")
            moved = wait_event(self.server, "kavra://move",
                               lambda d: d["payload"] == frame_position(window))
            self.assertEqual(set(moved["payload"]), {"x", "y"})
            # A move to the same place is not reported again.
            count = len(event_reports(self.server, "kavra://move"))
            harness.x("xdotool", "windowmove", "--sync", str(window.id), "150", "120")
            time.sleep(1.0)
            self.assertEqual(len(event_reports(self.server, "kavra://move")), count)

        with self.subTest("focus"):
            # The other window may take the focus as soon as it is mapped.
            blurs = len(event_reports(self.server, "kavra://blur"))
            other = OtherWindow()
            try:
                other.activate()
                wait_event(self.server, "kavra://blur", lambda d: d["payload"] is None,
                           count=blurs + 1)
                focuses = len(event_reports(self.server, "kavra://focus"))
                window.activate()
                wait_event(self.server, "kavra://focus", lambda d: d["payload"] is None,
                           count=focuses + 1)
            finally:
                other.close()

        with self.subTest("close refused by the listening page"):
            window.request_close()
            requested = wait_event(self.server, "kavra://close-requested")
            self.assertIsNone(requested["payload"])
            time.sleep(1.0)
            self.assertTrue(app.running())
            self.assertTrue(window.exists())

        with self.subTest("close after the page stopped listening"):
            check_report(self.server, "released")
            window.request_close()
            self.assertEqual(app.wait_exit(), 0)
            destroyed = wait_event(self.server, "kavra://destroyed")
            self.assertIsNone(destroyed["payload"])
            self.assertEqual(len(event_reports(self.server, "kavra://close-requested")), 1)

    def test_close_without_close_listener_ends_the_app_after_destroyed(self):
        start_on_local_page(self.server, "window_events.html", listen="destroyed")
        app = self.launch()
        window = app.window()
        check_report(self.server, "listening", timeout=harness.START_TIMEOUT)
        window.request_close()
        self.assertEqual(app.wait_exit(), 0)
        wait_event(self.server, "kavra://destroyed", timeout=1)

    def test_listeners_of_a_previous_page_do_not_keep_the_window_open(self):
        # The first page listens for close requests, then hands over to a page
        # that listens only for destroyed.
        then = local_url("window_events.html", listen="destroyed")
        start_on_local_page(self.server, "window_events.html", listen="close-requested", then=then)
        app = self.launch()
        window = app.window()
        check_report(self.server, "listening", timeout=harness.START_TIMEOUT)
        self.server.wait_report(lambda d: isinstance(d, dict) and d.get("url") == then,
                                timeout=harness.START_TIMEOUT)
        window.request_close()
        self.assertEqual(app.wait_exit(), 0)
        wait_event(self.server, "kavra://destroyed", timeout=1)
        self.assertEqual(event_reports(self.server, "kavra://close-requested"), [])

    def test_event_sizes_are_physical_pixels_at_scale_two(self):
        start_on_local_page(self.server, "window_events.html", listen="resize,move")
        app = self.launch(env={"GDK_SCALE": "2"})
        window = app.window()
        check_report(self.server, "listening", timeout=harness.START_TIMEOUT)
        # At scale 2 the smallest window (960 x 600 points) fills the display, so
        # the window can only grow; the window manager may move it to fit.
        harness.x("xdotool", "windowsize", str(window.id), "2100", "1400")
        resized = wait_event(self.server, "kavra://resize", lambda d: d["payload"]["width"] == 2100)
        self.assertEqual(resized["ratio"], 2)
        self.assertEqual([resized["payload"]["width"], resized["payload"]["height"]],
                         [v * 2 for v in resized["inner"]])
        harness.x("xdotool", "windowmove", "--sync", str(window.id), "150", "120")
        wait_event(self.server, "kavra://move", lambda d: d["payload"] == {"x": 150, "y": 120})
        self.assertEqual(frame_position(window), {"x": 150, "y": 120})


def frame_position(window: harness.Window) -> dict:
    """The top-left corner of the window's frame on the screen.

    Read with xwininfo, whose "-geometry" line gives the frame's position
    under a reparenting window manager.
    """
    for line in harness.x("xwininfo", "-id", str(window.id)).splitlines():
        found = re.fullmatch(r"\s*-geometry \d+x\d+([+-]\d+)([+-]\d+)", line)
        if found:
            return {"x": int(found.group(1)), "y": int(found.group(2))}
    raise AssertionError(f"xwininfo shows no geometry for window {window.id}")


def poll_last(server: harness.LoopbackServer, event: str, settle: float = 1.0) -> dict:
    """The last report of `event` once no new one has come for `settle` seconds."""
    deadline = time.monotonic() + harness.WAIT_TIMEOUT
    seen = -1
    while time.monotonic() < deadline:
        reports = event_reports(server, event)
        if reports and len(reports) == seen:
            return reports[-1]
        seen = len(reports)
        time.sleep(settle)
    raise TimeoutError(f"{event} reports did not settle")


class OtherWindow:
    """A window of another client (xmessage, from x11-utils), to take the focus away."""

    def __init__(self):
        self._process = subprocess.Popen(
            ["xmessage", "-title", "focus thief", "focus thief"],
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.window = harness.find_window(pid=None, name="focus thief", timeout=10)

    def activate(self):
        self.window.activate()

    def close(self):
        self._process.kill()
        self._process.wait(10)

if __name__ == "__main__":
    unittest.main()
