"""The window, webview and app commands in the real window: what a local page
is told against what X reports for the same window, the drag region's double
click, and the same calls refused on the remote start page."""

from __future__ import annotations

import json
import threading
import time
import unittest
from pathlib import Path

import harness
from local_pages import check_report, local_url, refusal, serve_kit

NEXT_PATH = "/__next"
PAGE = (Path(__file__).resolve().parent / "frontend" / "window_commands.html").read_text()


class Commander:
    """Hands commands to the page at NEXT_PATH, one at a time, and waits for their answers."""

    def __init__(self, server: harness.LoopbackServer):
        self.server = server
        self.commands: dict[int, dict] = {}
        self.changed = threading.Condition()
        self.seq = 0
        server.route(NEXT_PATH, self._hand_out)

    def _hand_out(self, request: harness.Request) -> harness.Response:
        seq = int(request.query.get("seq", ["0"])[0])
        with self.changed:
            self.changed.wait_for(lambda: seq in self.commands, timeout=10)
            command = self.commands.get(seq)
        return harness.Response(json.dumps(command), "application/json")

    def result(self, cmd: str, args: dict | None = None) -> dict:
        """The page's {"ok", "value"|"error"} for one call."""
        seq = self.seq
        self.seq += 1
        with self.changed:
            self.commands[seq] = {"cmd": cmd, "args": args or {}}
            self.changed.notify_all()
        data = self.server.wait_report(
            lambda d: isinstance(d, dict) and d.get("check") == "answer" and d.get("seq") == seq).data
        return {key: value for key, value in data.items() if key in ("ok", "value", "error")}

    def __call__(self, command: str, args: dict | None = None):
        """The value of `plugin:window|<command>` (or a full "plugin:x|y" name, or
        one of the page's own actions, "@listen")."""
        cmd = command if command.startswith(("plugin:", "@")) else f"plugin:window|{command}"
        result = self.result(cmd, args)
        if not result["ok"]:
            raise AssertionError(f"{cmd} failed: {result['error']}")
        return result["value"]


def net_wm_state(window: harness.Window) -> set[str]:
    return {state.strip() for state in window.prop("_NET_WM_STATE").split(",") if state.strip()}


def work_area() -> tuple[int, int, int, int]:
    """The root window's _NET_WORKAREA of the first desktop: x, y, width, height."""
    line = harness.x("xprop", "-root", "_NET_WORKAREA")
    values = [int(v) for v in line.split(" = ", 1)[1].split(",")[:4]]
    return values[0], values[1], values[2], values[3]


def open_menu(window: harness.Window, *keys: str) -> None:
    """Opens the menu bar with F10 and types `keys` into it, one by one."""
    # A pointer resting where a submenu pops up would select the item under
    # it; keep it in the far corner of the screen.
    width, height = harness.screen_size()
    harness.x("xdotool", "mousemove", str(width - 1), str(height - 1))
    window.key("F10")
    time.sleep(0.5)
    for key in keys:
        harness.x("xdotool", "key", key)
        time.sleep(0.3)


# The Window menu is the fifth (after the application, File, Edit and View
# menus); the first Down selects a submenu's first item.
MENU_MINIMIZE = ("Right", "Right", "Right", "Right", "Down", "Return")
MENU_MAXIMIZE = ("Right", "Right", "Right", "Right", "Down", "Down", "Return")
MENU_FULL_SCREEN = ("Right", "Right", "Right", "Down", "Return")

STATES = ("is_focused", "is_fullscreen", "is_maximized", "is_minimized", "is_visible",
          "is_decorated", "is_resizable", "is_maximizable", "is_minimizable", "is_closable",
          "is_always_on_top", "is_enabled")


@harness.x11_only("compares the answers with what X reports for the window")
class LocalWindowCommandsTest(harness.AppTestCase):
    """One run on tests/e2e/frontend/window_commands.html, whose commands the test sends."""

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.commander = Commander(cls.server)
        cls.server.route("/", "<!doctype html><script>location.href = "
                         f"{json.dumps(local_url('window_commands.html', next=harness.ORIGIN + NEXT_PATH))};"
                         "</script>")
        cls.app = cls.launch_for_class()
        check_report(cls.server, "ready", timeout=harness.START_TIMEOUT)
        cls.window = cls.app.window()

    def setUp(self):
        super().setUp()
        # Every test starts from the normal state, focused.
        self.window.activate()
        self.wait_states(is_maximized=False, is_fullscreen=False, is_minimized=False)

    def states(self) -> dict[str, bool]:
        return {name: self.commander(name) for name in STATES}

    def wait_states(self, **expected: bool) -> dict[str, bool]:
        """Polls until the page is told the expected states; returns them all."""
        def probe():
            states = self.states()
            return states if all(states[k] == v for k, v in expected.items()) else None
        return harness.poll(probe, harness.WAIT_TIMEOUT, f"window states {expected}", interval=0.3)

    def geometry_matches_x(self):
        """(page answers, what X says) once they agree, or the last pair seen."""
        last = {}

        def probe():
            client = self.window.geometry()
            frame = self.window.frame()
            webview = self.commander("plugin:webview|webview_position")
            told = {
                "inner_size": self.commander("inner_size"),
                "webview_size": self.commander("plugin:webview|webview_size"),
                "inner_position": self.commander("inner_position"),
                "outer_position": self.commander("outer_position"),
                "outer_size": self.commander("outer_size"),
            }
            # The client area holds the menu bar above the web view.
            seen = {
                "inner_size": {"width": client.width, "height": client.height - webview["y"]},
                "webview_size": {"width": client.width, "height": client.height - webview["y"]},
                "inner_position": {"x": client.x + webview["x"], "y": client.y + webview["y"]},
                "outer_position": {"x": frame.x, "y": frame.y},
                "outer_size": {"width": frame.width, "height": frame.height},
            }
            last["pair"] = (told, seen)
            return (told, seen) if told == seen else None

        try:
            return harness.poll(probe, harness.WAIT_TIMEOUT, "geometry as X reports it",
                                interval=0.3)
        except Exception:
            return last.get("pair")

    def test_answers_match_what_x_reports(self):
        told, seen = self.geometry_matches_x()
        for key in told:
            with self.subTest(key):
                self.assertEqual(told[key], seen[key])
        webview = self.commander("plugin:webview|webview_position")
        self.assertEqual(webview["x"], 0)
        self.assertGreater(webview["y"], 0, "the menu bar sits above the web view")
        # The start size: the content area is the web view.
        self.assertEqual(told["inner_size"], {"width": 1440, "height": 900})

        table = {
            "title": harness.WINDOW_TITLE,
            "scale_factor": 1,
            "get_all_windows": ["main"],
            "activity_name": None,
            "scene_identifier": None,
            "plugin:webview|get_all_webviews": [{"label": "main", "windowLabel": "main"}],
            "plugin:webview|internal_toggle_devtools": None,
            "plugin:app|supports_multiple_windows": False,
        }
        for command, expected in table.items():
            with self.subTest(command):
                self.assertEqual(self.commander(command), expected)
        with self.subTest("the title is the window's, not the page's"):
            self.assertEqual(self.window.name(), self.commander("title"))
            self.assertNotEqual(self.commander("title"), "Window commands")
        with self.subTest("theme"):
            self.assertIn(self.commander("theme"), ("light", "dark"))

        states = self.wait_states(is_focused=True)
        self.assertEqual(states, {
            "is_focused": True, "is_fullscreen": False, "is_maximized": False,
            "is_minimized": False, "is_visible": True, "is_decorated": True,
            "is_resizable": True, "is_maximizable": True, "is_minimizable": True,
            "is_closable": True, "is_always_on_top": False, "is_enabled": True,
        })

    def test_monitors_match_the_virtual_screen(self):
        width, height = harness.screen_size()
        area_x, area_y, area_width, area_height = work_area()
        monitors = self.commander("available_monitors")
        self.assertEqual(len(monitors), 1, monitors)
        monitor = monitors[0]
        self.assertEqual(monitor["position"], {"x": 0, "y": 0})
        self.assertEqual(monitor["size"], {"width": width, "height": height})
        self.assertEqual(monitor["scaleFactor"], 1)
        self.assertEqual(monitor["workArea"], {"position": {"x": area_x, "y": area_y},
                                               "size": {"width": area_width,
                                                        "height": area_height}})
        self.assertIn("name", monitor)
        self.assertEqual(self.commander("primary_monitor"), monitor)
        self.assertEqual(self.commander("current_monitor"), monitor)
        self.assertEqual(self.commander("monitor_from_point", {"x": width - 1, "y": height - 1}),
                         monitor)
        self.assertIsNone(self.commander("monitor_from_point", {"x": width, "y": 0}))
        self.assertIsNone(self.commander("monitor_from_point", {"x": -1, "y": 5}))

    def test_cursor_position_is_the_pointer(self):
        for x, y in ((300, 400), (1901, 7)):
            # Without --sync, which waits forever when the pointer is there already.
            harness.x("xdotool", "mousemove", str(x), str(y))
            harness.poll(lambda: self.commander("cursor_position") == {"x": x, "y": y},
                         harness.WAIT_TIMEOUT, f"the pointer at {x},{y}", interval=0.2)

    def test_states_after_minimise_maximise_and_full_screen_from_the_menu(self):
        with self.subTest("maximise"):
            open_menu(self.window, *MENU_MAXIMIZE)
            self.wait_states(is_maximized=True)
            self.assertTrue({"_NET_WM_STATE_MAXIMIZED_VERT", "_NET_WM_STATE_MAXIMIZED_HORZ"}
                            <= net_wm_state(self.window))
            told, seen = self.geometry_matches_x()
            self.assertEqual(told, seen)
            area_x, area_y, area_width, area_height = work_area()
            self.assertEqual(told["outer_size"], {"width": area_width, "height": area_height})
            open_menu(self.window, *MENU_MAXIMIZE)
            self.wait_states(is_maximized=False)
            self.assertFalse({"_NET_WM_STATE_MAXIMIZED_VERT", "_NET_WM_STATE_MAXIMIZED_HORZ"}
                             & net_wm_state(self.window))

        with self.subTest("full screen"):
            open_menu(self.window, *MENU_FULL_SCREEN)
            self.wait_states(is_fullscreen=True)
            self.assertIn("_NET_WM_STATE_FULLSCREEN", net_wm_state(self.window))
            width, height = harness.screen_size()
            self.assertEqual(self.commander("outer_size"), {"width": width, "height": height})
            self.assertEqual(self.commander("outer_position"), {"x": 0, "y": 0})
            open_menu(self.window, *MENU_FULL_SCREEN)
            self.wait_states(is_fullscreen=False)
            self.assertNotIn("_NET_WM_STATE_FULLSCREEN", net_wm_state(self.window))

        with self.subTest("minimise"):
            open_menu(self.window, *MENU_MINIMIZE)
            states = self.wait_states(is_minimized=True)
            self.assertIn("_NET_WM_STATE_HIDDEN", net_wm_state(self.window))
            self.assertFalse(states["is_focused"])
            self.window.activate()
            self.wait_states(is_minimized=False, is_focused=True)
            self.assertNotIn("_NET_WM_STATE_HIDDEN", net_wm_state(self.window))

    def double_click_bar(self):
        """A double click on the page's drag region (the bar at the top of the page)."""
        client = self.window.geometry()
        webview = self.commander("plugin:webview|webview_position")
        x, y = client.x + 200, client.y + webview["y"] + 40
        harness.x("xdotool", "mousemove", str(x), str(y))
        harness.poll(lambda: self.commander("cursor_position") == {"x": x, "y": y},
                     harness.WAIT_TIMEOUT, f"the pointer at {x},{y}", interval=0.2)
        harness.x("xdotool", "click", "--repeat", "2", "--delay", "80", "1")

    def test_double_click_on_a_drag_region_maximises_then_restores(self):
        before = self.window.frame()
        self.double_click_bar()
        self.wait_states(is_maximized=True)
        self.assertTrue({"_NET_WM_STATE_MAXIMIZED_VERT", "_NET_WM_STATE_MAXIMIZED_HORZ"}
                        <= net_wm_state(self.window))
        self.double_click_bar()
        self.wait_states(is_maximized=False)
        self.assertFalse({"_NET_WM_STATE_MAXIMIZED_VERT", "_NET_WM_STATE_MAXIMIZED_HORZ"}
                         & net_wm_state(self.window))
        harness.poll(lambda: self.window.frame() == before, harness.WAIT_TIMEOUT,
                     f"the frame back at {before}")

    def test_reopen_reaches_an_app_listener_until_it_is_removed(self):
        event_id = self.commander("@listen", {"event": "reopen"})

        def reports():
            return [r.data for r in self.server.reports
                    if isinstance(r.data, dict) and r.data.get("check") == "app-event"]

        def launch_again():
            second = harness.App(home=self.app.home)
            self.addCleanup(second.stop)
            second.start()
            self.assertEqual(second.wait_exit(timeout=15), 0, second.stderr[-2000:])

        harness.x("xdotool", "windowminimize", "--sync", str(self.window.id))
        self.wait_states(is_minimized=True)
        launch_again()
        heard = harness.poll(reports, harness.WAIT_TIMEOUT, "the reopen event")
        self.assertEqual(heard, [{"check": "app-event", "event": "kavra://reopen",
                                  "payload": {"hasVisibleWindows": False}}])
        self.wait_states(is_minimized=False)

        self.assertIsNone(self.commander("plugin:app|remove_listener",
                                         {"event": "reopen", "eventId": event_id}))
        launch_again()
        # The window was shown again, yet no second event reached the page.
        self.assertEqual(self.commander("title"), harness.WINDOW_TITLE)
        time.sleep(1)
        self.assertEqual(len(reports()), 1)

    def test_bad_input_fails_with_a_message(self):
        cases = {
            ("title", json.dumps({"label": "other"})): "window not found",
            ("inner_size", json.dumps({"label": 7})):
                "invalid args `label` for command `inner_size`: invalid type: integer `7`, "
                "expected a string",
            ("monitor_from_point", json.dumps({"x": "a", "y": 1})):
                "invalid args `x` for command `monitor_from_point`: invalid type: "
                "string \"a\", expected f64",
            ("plugin:webview|webview_size", json.dumps({"label": "other"})): "webview not found",
            ("plugin:app|register_listener", json.dumps({"event": "reopen", "handler": -5})):
                "invalid args `handler` for command `register_listener`: invalid type: "
                "integer `-5`, expected u32",
        }
        for (command, args), message in cases.items():
            with self.subTest(command=command, args=args):
                cmd = command if command.startswith("plugin:") else f"plugin:window|{command}"
                self.assertEqual(self.commander.result(cmd, json.loads(args)),
                                 {"ok": False, "error": message})
        # Still answering.
        self.assertEqual(self.commander("title"), harness.WINDOW_TITLE)


COMMANDS = [f"plugin:window|{name}" for name in (
    "title", "inner_size", "outer_size", "inner_position", "outer_position", "scale_factor",
    "theme", *STATES, "current_monitor", "primary_monitor", "available_monitors",
    "monitor_from_point", "cursor_position", "get_all_windows", "activity_name",
    "scene_identifier", "internal_toggle_maximize")] + [
    f"plugin:webview|{name}" for name in (
        "get_all_webviews", "webview_position", "webview_size", "internal_toggle_devtools")] + [
    f"plugin:app|{name}" for name in (
        "supports_multiple_windows", "register_listener", "remove_listener")]


class RemoteWindowCommandsTest(harness.AppTestCase):
    """The loopback start page is granted none of them."""

    def test_every_call_is_refused_with_the_acl_message(self):
        serve_kit(self.server)
        commander = Commander(self.server)
        self.server.route("/", PAGE)
        app = self.launch()
        check_report(self.server, "ready", timeout=harness.START_TIMEOUT)
        window = app.window()
        size_before = window.size()
        args = {"x": 1, "y": 1, "event": "reopen", "handler": 1, "eventId": 1}
        for cmd in COMMANDS:
            with self.subTest(cmd):
                self.assertEqual(commander.result(cmd, args), refusal(cmd))
        # The refused toggle left the window as it was.
        self.assertEqual(window.size(), size_before)


if __name__ == "__main__":
    unittest.main()
