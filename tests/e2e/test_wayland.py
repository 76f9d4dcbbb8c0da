"""The application on a Wayland display (tests/e2e/run-under-wayland): the window,
its rendering, the window events a local page sees there, close and quit.

Wayland tells no client where its window is, so no move event is sent there;
sizes and close requests reach the window through the end-to-end build's
window control, as a compositor's would (see harness.WaylandWindow).
"""

from __future__ import annotations

import os
import re
import shutil
import signal
import subprocess
import tempfile
import time
import unittest
from pathlib import Path

import harness
from local_pages import check_report, event_reports, start_on_local_page, wait_event

# A page of one flat colour, to find in a screenshot of the compositor's output.
PAGE_COLOUR = "#1E90FF"
COLOURED_PAGE = harness.page(
    "addEventListener('load', () => report({kind: 'loaded', userAgent: navigator.userAgent,"
    " width: innerWidth, height: innerHeight}));",
    head=f"<style>html, body {{ margin: 0; height: 100%; background: {PAGE_COLOUR} }}</style>")


def loaded(data) -> bool:
    return isinstance(data, dict) and data.get("kind") == "loaded"


def colour_count(image: Path, colour: str) -> int:
    """How many pixels of `image` have exactly `colour` (ImageMagick's histogram)."""
    histogram = subprocess.run(["convert", str(image), "-alpha", "off", "-format", "%c",
                                "histogram:info:-"], capture_output=True, text=True, timeout=60,
                               check=True).stdout
    for line in histogram.splitlines():
        found = re.match(r"\s*(\d+):.*\s(#[0-9A-F]{6})\b", line)
        if found and found.group(2) == colour.upper():
            return int(found.group(1))
    return 0


@unittest.skipUnless(harness.WAYLAND, "runs under tests/e2e/run-under-wayland")
class WaylandWindowTest(harness.AppTestCase):
    """One run on the coloured page, checked from the page, the toolkit and the screen."""

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.server.route("/", COLOURED_PAGE)
        cls.app = cls.launch_for_class()
        cls.loaded = cls.server.wait_report(loaded, timeout=harness.START_TIMEOUT).data
        cls.window = cls.app.window()

    def test_window_is_a_wayland_toplevel_with_the_application_id(self):
        state = self.window.state()
        self.assertEqual(state["display"], "GdkWaylandDisplay")
        self.assertEqual(state["title"], harness.WINDOW_TITLE)
        # The xdg-shell app id, which docks match against ru.orvane.larkspan.desktop.
        self.assertEqual(state["app_id"], "ru.orvane.larkspan")
        self.assertTrue(state["mapped"])

    def test_page_loads_with_the_user_agent_at_the_initial_size(self):
        self.assertEqual(self.loaded["userAgent"], harness.USER_AGENT)
        self.assertEqual((self.loaded["width"], self.loaded["height"]), (1440, 900))
        self.assertEqual(self.server.requests_for("/")[0].header("User-Agent"), harness.USER_AGENT)

    def test_page_is_drawn_on_the_compositor_output(self):
        folder = Path(tempfile.mkdtemp(prefix="larkspan-e2e-wayland-"))
        self.addCleanup(shutil.rmtree, folder, True)
        # The first frames may still be on their way to the compositor.
        deadline = time.monotonic() + harness.WAIT_TIMEOUT
        while True:
            shot = harness.wayland_screenshot(folder / "output.png")
            count = colour_count(shot, PAGE_COLOUR)
            if count >= 1440 * 900 or time.monotonic() > deadline:
                break
            time.sleep(0.5)
        # The whole page area, and not much more: the menu bar and the window's
        # own decoration are not in the page's colour.
        self.assertGreaterEqual(count, 1440 * 900)
        self.assertLess(count, 1440 * 900 * 1.1)


@unittest.skipUnless(harness.WAYLAND, "runs under tests/e2e/run-under-wayland")
class WaylandWindowEventsTest(harness.AppTestCase):
    """Window events on a local page that listens for them."""

    def test_resize_and_close_reach_the_page_and_no_position_is_made_up(self):
        start_on_local_page(self.server, "window_events.html",
                            listen="resize,move,close-requested,destroyed", release="1")
        app = self.launch()
        window = app.window()
        check_report(self.server, "listening", timeout=harness.START_TIMEOUT)
        chrome = window.size()[1] - 900  # the menu bar above the page

        with self.subTest("resize"):
            for requested, expected in [((1200, 760 + chrome), [1200, 760]),
                                        ((500, 300), [960, 600])]:  # stops at the minimum
                window.resize(*requested)
                resized = wait_event(self.server, "kavra://resize",
                                     lambda d, e=expected: d["payload"] == {"width": e[0],
                                                                            "height": e[1]})
                self.assertEqual(resized["inner"], expected)
                self.assertEqual(window.size(), (expected[0], expected[1] + chrome))

        with self.subTest("no move events"):
            time.sleep(1.0)  # a move would follow the resizes within a loop turn
            self.assertEqual(event_reports(self.server, "kavra://move"), [])

        with self.subTest("close refused by the listening page"):
            window.request_close()
            requested = wait_event(self.server, "kavra://close-requested")
            self.assertIsNone(requested["payload"])
            time.sleep(1.0)
            self.assertTrue(window.exists())

        with self.subTest("close after the page stopped listening"):
            check_report(self.server, "released")
            window.request_close()
            self.assertEqual(app.wait_exit(), 0, app.stderr)
            self.assertIsNone(wait_event(self.server, "kavra://destroyed")["payload"])


@unittest.skipUnless(harness.WAYLAND, "runs under tests/e2e/run-under-wayland")
class WaylandShutdownTest(harness.AppTestCase):
    def setUp(self):
        super().setUp()
        self.server.route("/", COLOURED_PAGE)

    def test_close_request_ends_with_status_0(self):
        app = self.launch()
        self.server.wait_report(loaded, timeout=harness.START_TIMEOUT)
        app.window().request_close()
        self.assertEqual(app.wait_exit(), 0, app.stderr)

    def test_termination_signal_quits_with_status_0(self):
        app = self.launch()
        self.server.wait_report(loaded, timeout=harness.START_TIMEOUT)
        app.window()
        os.kill(app.pid, signal.SIGTERM)
        self.assertEqual(app.wait_exit(), 0, app.stderr)


if __name__ == "__main__":
    unittest.main()
