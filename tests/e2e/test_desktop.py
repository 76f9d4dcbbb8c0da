"""The application as a Linux desktop citizen: sign-in cookies that survive a
restart, the end of the session as a quit, one instance per session, the page's
own keys, the desktop's dark style and a page whose web process keeps dying."""

from __future__ import annotations

import os
import shutil
import signal
import subprocess
import tempfile
import time
import unittest
from pathlib import Path

import harness
from harness import App, AppTestCase, page
from local_pages import check_report, event_reports, start_on_local_page, wait_event

HERE = Path(__file__).resolve().parent


def kind(name):
    return lambda data: isinstance(data, dict) and data.get("kind") == name


def fresh_home(test: unittest.TestCase) -> Path:
    home = Path(tempfile.mkdtemp(prefix="larkspan-e2e-home-"))
    test.addCleanup(shutil.rmtree, home, True)
    return home


def catches(pid: int, signum: int) -> bool:
    """Whether the process has a handler for `signum` (its SigCgt mask)."""
    try:
        for line in Path(f"/proc/{pid}/status").read_text().splitlines():
            if line.startswith("SigCgt:"):
                return bool(int(line.split()[1], 16) & (1 << (signum - 1)))
    except OSError:
        pass
    return False


def visible_windows(title: str = harness.WINDOW_TITLE) -> list[int]:
    done = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", f"^{title}$"],
                          capture_output=True, text=True)
    return [int(w) for w in done.stdout.split()]


def is_viewable(window: harness.Window) -> bool:
    return "IsViewable" in harness.x("xwininfo", "-id", str(window.id))


# Reports the cookies it was sent and sets a persistent sign-in cookie when it has none.
COOKIE_PAGE = page("""
const had = document.cookie;
report({kind: "loaded", cookie: had});
if (!had.includes("signin=")) {
  document.cookie = "signin=token42; max-age=86400; path=/";
  report({kind: "set", cookie: document.cookie});
}
""")


class CookieTest(AppTestCase):
    """A cookie with max-age set just before the process ends is there at the next start."""

    def setUp(self):
        super().setUp()
        self.server.route("/", COOKIE_PAGE)

    def run_and_end(self, home: Path, end) -> int:
        app = self.launch(home=home)
        first = self.server.wait_report(kind("loaded"), timeout=harness.START_TIMEOUT).data
        self.assertEqual(first["cookie"], "")
        self.server.wait_report(kind("set"))
        end(app)
        return app.wait_exit()

    def assert_signed_in_after_restart(self, home: Path) -> None:
        self.server.clear_records()
        app = self.launch(home=home)
        loaded = self.server.wait_report(kind("loaded"), timeout=harness.START_TIMEOUT).data
        self.assertIn("signin=token42", loaded["cookie"])
        self.assertIn("signin=token42", self.server.requests_for("/")[0].header("Cookie") or "")
        app.window().key("ctrl+q")
        self.assertEqual(app.wait_exit(), 0)
        self.assertTrue((home / ".local/share/ru.orvane.larkspan/cookies.sqlite").is_file())

    def test_cookie_survives_quit_shortcut(self):
        home = fresh_home(self)
        self.assertEqual(self.run_and_end(home, lambda app: app.window().key("ctrl+q")), 0)
        self.assert_signed_in_after_restart(home)

    def test_cookie_survives_session_end_signal(self):
        home = fresh_home(self)
        self.assertEqual(self.run_and_end(home, lambda app: os.kill(app.pid, signal.SIGTERM)), 0)
        self.assert_signed_in_after_restart(home)


LOADED_PAGE = page("""
report({kind: "loaded"});
addEventListener("beforeunload", (e) => { e.preventDefault(); e.returnValue = "stay"; });
""")


class SessionEndTest(AppTestCase):
    """SIGTERM, SIGHUP and SIGINT take the quit path: status 0, no close events."""

    def setUp(self):
        super().setUp()
        self.server.route("/", LOADED_PAGE)

    def test_each_session_end_signal_quits_with_status_zero(self):
        for signum in (signal.SIGTERM, signal.SIGHUP, signal.SIGINT):
            with self.subTest(signal=signum.name):
                app = self.launch()
                self.server.wait_report(kind("loaded"), timeout=harness.START_TIMEOUT)
                os.kill(app.pid, signum)
                self.assertEqual(app.wait_exit(), 0, app.stderr[-2000:])

    def test_session_end_sends_no_close_events_a_page_could_refuse(self):
        start_on_local_page(self.server, "window_events.html", listen="close-requested,destroyed")
        app = self.launch()
        app.window()
        check_report(self.server, "listening", timeout=harness.START_TIMEOUT)
        os.kill(app.pid, signal.SIGTERM)
        self.assertEqual(app.wait_exit(), 0, app.stderr[-2000:])
        time.sleep(0.5)
        self.assertEqual(event_reports(self.server, "kavra://close-requested"), [])
        self.assertEqual(event_reports(self.server, "kavra://destroyed"), [])

    def test_signal_during_start_up_quits_with_status_zero(self):
        app = self.launch()
        harness.poll(lambda: catches(app.pid, signal.SIGTERM) or not app.running(),
                     harness.START_TIMEOUT, "a SIGTERM handler in the app")
        os.kill(app.pid, signal.SIGTERM)
        self.assertEqual(app.wait_exit(), 0, app.stderr[-2000:])

    def test_signals_during_the_exit_sequence_change_nothing(self):
        app = self.launch()
        window = app.window()
        self.server.wait_report(kind("loaded"), timeout=harness.START_TIMEOUT)
        window.key("ctrl+q")
        for signum in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP, signal.SIGTERM):
            try:
                os.kill(app.pid, signum)
            except ProcessLookupError:
                break
        self.assertEqual(app.wait_exit(), 0, app.stderr[-2000:])

    def test_quit_while_a_command_still_runs_on_a_worker(self):
        # The stream's worker keeps sending after the signal; the exit sequence
        # waits for it before the bridge it sends through goes.
        start_on_local_page(self.server, "slow_stream.html")
        app = self.launch()
        check_report(self.server, "streaming", timeout=harness.START_TIMEOUT)
        os.kill(app.pid, signal.SIGTERM)
        self.assertEqual(app.wait_exit(), 0, app.stderr[-2000:])
        self.assertNotIn("AddressSanitizer", app.stderr)
        self.assertNotIn("runtime error", app.stderr)

    def test_losing_the_display_quits_with_status_zero(self):
        if not shutil.which("Xvfb"):
            self.skipTest("Xvfb is not installed")
        read_end, write_end = os.pipe()
        xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-nolisten", "tcp",
                                 "-screen", "0", "1600x1000x24"],
                                pass_fds=(write_end,), stdout=subprocess.DEVNULL,
                                stderr=subprocess.DEVNULL)
        os.close(write_end)
        self.addCleanup(lambda: (xvfb.kill(), xvfb.wait()))
        with os.fdopen(read_end) as numbers:
            display = numbers.readline().strip()
        self.assertTrue(display, "Xvfb gave no display number")
        app = self.launch(env={"DISPLAY": f":{display}"})
        self.server.wait_report(kind("loaded"), timeout=harness.START_TIMEOUT)
        xvfb.kill()
        xvfb.wait()
        self.assertEqual(app.wait_exit(), 0, app.stderr[-2000:])
        self.assertIn("lost the connection to the display", app.stderr)


class SingleInstanceTest(AppTestCase):
    """A second launch on the same session bus hands over to the running one."""

    def setUp(self):
        super().setUp()
        self.server.route("/", LOADED_PAGE)

    def test_second_launch_exits_and_the_first_comes_to_the_front(self):
        home = fresh_home(self)
        first = self.launch(home=home)
        window = first.window()
        self.server.wait_report(kind("loaded"), timeout=harness.START_TIMEOUT)

        for args in ([], ["--new-window", "https://elsewhere.invalid/", "-x", "file.txt"]):
            with self.subTest(args=args):
                harness.x("xdotool", "windowminimize", "--sync", str(window.id))
                second = App(home=home, args=args)
                self.addCleanup(second.stop)
                second.start()
                self.assertEqual(second.wait_exit(timeout=15), 0, second.stderr[-2000:])
                # The running instance shows its window again.
                harness.poll(lambda: is_viewable(window), harness.WAIT_TIMEOUT,
                             "the first window to be shown again")
                self.assertTrue(first.running())

        time.sleep(0.5)
        self.assertEqual(len(self.server.requests_for("/")), 1)
        self.assertEqual(visible_windows(), [window.id])
        window.key("ctrl+q")
        self.assertEqual(first.wait_exit(), 0)

    def test_without_a_session_bus_the_app_still_runs(self):
        app = self.launch(env={"DBUS_SESSION_BUS_ADDRESS": "unix:path=/nonexistent/bus"})
        window = app.window()
        self.server.wait_report(kind("loaded"), timeout=harness.START_TIMEOUT)
        window.key("ctrl+q")
        self.assertEqual(app.wait_exit(), 0, app.stderr[-2000:])
        self.assertIn("no session bus", app.stderr)


# Ctrl+Z, Ctrl+Shift+Z and Ctrl+A in the editor are the page's own (it prevents
# them); in the field it leaves Ctrl+A alone. It tries to block Ctrl+Q as well.
KEYS_PAGE = page("""
const editor = document.getElementById("editor");
const field = document.getElementById("field");
let editorKeys = 0;
document.addEventListener("keydown", (e) => {
  if (!e.ctrlKey || ["Control", "Shift", "Alt", "Meta"].includes(e.key)) return;
  const name = (e.shiftKey ? "shift+" : "") + "ctrl+" + e.key.toLowerCase();
  const target = document.activeElement.id;
  const prevent = target === "editor" || name === "ctrl+q";
  if (prevent) e.preventDefault();
  report({kind: "keydown", name, target, prevented: prevent});
  if (target === "editor" && ++editorKeys === 3) {
    field.focus();
    report({kind: "field-focused", editor: editor.value});
  }
  if (target === "field") {
    setTimeout(() => report({kind: "selection", start: field.selectionStart,
                             end: field.selectionEnd, length: field.value.length}), 200);
  }
});
editor.focus();
editor.setSelectionRange(editor.value.length, editor.value.length);
report({kind: "ready"});
""", body="<textarea id='editor'></textarea><input id='field' value='select all of me'>")


class PageKeysTest(AppTestCase):

    def test_page_sees_editing_keys_first_and_cannot_block_quit(self):
        self.server.route("/", KEYS_PAGE)
        app = self.launch()
        window = app.window()
        self.server.wait_report(kind("ready"), timeout=harness.START_TIMEOUT)
        window.activate()
        harness.x("xdotool", "type", "--delay", "20", "typed")

        keydowns = lambda: [r.data for r in self.server.reports if kind("keydown")(r.data)]
        for number, key in enumerate(["ctrl+z", "ctrl+shift+z", "ctrl+a"], start=1):
            window.key(key)
            self.server.wait_report(kind("keydown"), count=number)
        self.assertEqual([(k["name"], k["target"]) for k in keydowns()],
                         [("ctrl+z", "editor"), ("shift+ctrl+z", "editor"),
                          ("ctrl+a", "editor")])
        # The page prevented Ctrl+Z: the menu's Undo did not take the typing back.
        focused = self.server.wait_report(kind("field-focused")).data
        self.assertEqual(focused["editor"], "typed")

        window.key("ctrl+a")
        selection = self.server.wait_report(kind("selection")).data
        self.assertEqual((selection["start"], selection["end"]), (0, selection["length"]))
        self.assertEqual(keydowns()[-1]["name"], "ctrl+a")
        self.assertFalse(keydowns()[-1]["prevented"])

        window.key("ctrl+q")
        self.assertEqual(app.wait_exit(), 0)


# Reports whether the page sees a dark preference, at load and at every change.
SCHEME_PAGE = page("""
const query = matchMedia("(prefers-color-scheme: dark)");
report({kind: "scheme", dark: query.matches, at: "load"});
query.addEventListener("change", () => report({kind: "scheme", dark: query.matches,
                                               at: "change"}));
""")


# A session bus on which nothing can be started on demand: the machine's own
# portal, if installed, stays out of the way of the stand-in.
BUS_CONFIG = """<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:tmpdir=/tmp</listen>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
"""


def private_bus(test: unittest.TestCase) -> str:
    """Starts a bus without activatable services for the test; returns its address."""
    if not shutil.which("dbus-daemon"):
        test.skipTest("dbus-daemon is not installed")
    directory = Path(tempfile.mkdtemp(prefix="larkspan-e2e-bus-"))
    test.addCleanup(shutil.rmtree, directory, True)
    config = directory / "bus.conf"
    config.write_text(BUS_CONFIG)
    daemon = subprocess.Popen(["dbus-daemon", f"--config-file={config}", "--nofork",
                               "--print-address=1"], stdout=subprocess.PIPE, text=True)
    test.addCleanup(lambda: (daemon.terminate(), daemon.wait(10), daemon.stdout.close()))
    address = daemon.stdout.readline().strip()
    if not address:
        raise RuntimeError("dbus-daemon gave no address")
    return address


class PortalStandIn:
    def __init__(self, test: unittest.TestCase, bus: str, initial: str, *extra: str):
        self.process = subprocess.Popen(
            ["/usr/bin/python3", str(HERE / "portal_stand_in.py"), initial, *extra],
            stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True,
            env={**os.environ, "DBUS_SESSION_BUS_ADDRESS": bus})
        test.addCleanup(self.stop)
        line = self.process.stdout.readline().strip()
        if not line.startswith("ready"):
            raise RuntimeError(f"the stand-in portal did not start ({line!r})")

    def set(self, value: str) -> None:
        self.process.stdin.write(value + "\n")
        self.process.stdin.flush()
        line = self.process.stdout.readline().strip()
        if line != f"changed {value}":
            raise RuntimeError(f"the stand-in portal answered {line!r}")

    def stop(self) -> None:
        if self.process.poll() is None:
            self.process.terminate()
            self.process.wait(10)
        self.process.stdin.close()
        self.process.stdout.close()


class DarkStyleTest(AppTestCase):

    def setUp(self):
        super().setUp()
        self.server.route("/", SCHEME_PAGE)
        self.bus = private_bus(self)

    def launch_on_bus(self) -> App:
        return self.launch(env={"DBUS_SESSION_BUS_ADDRESS": self.bus})

    def scheme_reports(self) -> list[dict]:
        return [r.data for r in self.server.reports if kind("scheme")(r.data)]

    def test_page_follows_the_portal_without_a_restart(self):
        portal = PortalStandIn(self, self.bus, "dark")
        app = self.launch_on_bus()
        loaded = self.server.wait_report(kind("scheme"), timeout=harness.START_TIMEOUT).data
        self.assertEqual(loaded, {"kind": "scheme", "dark": True, "at": "load"})

        portal.set("light")
        self.assertFalse(self.server.wait_report(kind("scheme"), count=2).data["dark"])
        # A value of the wrong type changes nothing and breaks nothing.
        portal.set("bad")
        portal.set("dark")
        changed = self.server.wait_report(kind("scheme"), count=3).data
        self.assertEqual(changed, {"kind": "scheme", "dark": True, "at": "change"})
        self.assertEqual(len(self.scheme_reports()), 3)
        self.assertTrue(app.running())
        app.window().key("ctrl+q")
        self.assertEqual(app.wait_exit(), 0)

    def test_theme_window_event_carries_the_new_theme(self):
        portal = PortalStandIn(self, self.bus, "light")
        start_on_local_page(self.server, "window_events.html", listen="theme-changed")
        app = self.launch_on_bus()
        app.window()
        check_report(self.server, "listening", timeout=harness.START_TIMEOUT)
        portal.set("dark")
        self.assertEqual(wait_event(self.server, "kavra://theme-changed")["payload"], "dark")
        portal.set("light")
        self.assertEqual(wait_event(self.server, "kavra://theme-changed", count=2)["payload"],
                         "light")
        # The same preference again is no change.
        portal.set("light")
        time.sleep(1.0)
        self.assertEqual(len(event_reports(self.server, "kavra://theme-changed")), 2)

    def test_start_up_answers_that_leave_the_toolkit_default(self):
        cases = [("no portal", None), ("wrong type", ("bad",)), ("no preference", ("none",))]
        for name, portal_args in cases:
            with self.subTest(name):
                portal = PortalStandIn(self, self.bus, *portal_args) if portal_args else None
                self.server.clear_records()
                app = self.launch_on_bus()
                loaded = self.server.wait_report(kind("scheme"),
                                                 timeout=harness.START_TIMEOUT).data
                self.assertFalse(loaded["dark"])
                app.window().key("ctrl+q")
                self.assertEqual(app.wait_exit(), 0)
                if portal:
                    portal.stop()

    def test_older_portal_without_read_one(self):
        PortalStandIn(self, self.bus, "dark", "--no-read-one")
        app = self.launch_on_bus()
        loaded = self.server.wait_report(kind("scheme"), timeout=harness.START_TIMEOUT).data
        self.assertTrue(loaded["dark"])
        app.window().key("ctrl+q")
        self.assertEqual(app.wait_exit(), 0)


class CrashLoopTest(AppTestCase):

    def test_reloads_slow_down_when_the_web_process_keeps_dying(self):
        self.server.route("/", LOADED_PAGE)
        app = self.launch()
        self.server.wait_report(kind("loaded"), timeout=harness.START_TIMEOUT)
        for crash in range(1, 5):
            app.kill_web_process()
            # Each reload asks for the page again; the fourth only after a wait.
            self.server.wait_report(kind("loaded"), count=crash + 1, timeout=30)
        self.assertNotIn("reloading it in", app.stderr.split("4 times")[0].split("\n")[-1])
        self.assertIn("lost its web content process 4 times in a row; reloading it in 1000 ms",
                      app.stderr)
        self.assertNotIn("3 times", app.stderr)
        self.assertTrue(app.running())


SPELLING_PAGE = page("""
const box = document.getElementById("box");
box.focus();
report({kind: "ready"});
""", head="<style>body { margin: 0; background: #fff }"
          "#box { font: 40px sans-serif; width: 1200px; height: 300px; color: #000;"
          " border: 0; outline: 0; caret-color: transparent; resize: none }</style>",
   body="<textarea id='box' spellcheck='true'></textarea>")


def red_pixels(image: Path) -> int:
    """How many pixels of the image are clearly red (the misspelling marks)."""
    if not shutil.which("convert"):
        raise unittest.SkipTest("ImageMagick is not installed")
    done = subprocess.run(["convert", str(image), "-alpha", "off", "-fuzz", "30%", "-fill",
                           "black", "+opaque", "red", "-fill", "white", "-opaque", "red",
                           "-format", "%[fx:round(mean*w*h)]", "info:"],
                          capture_output=True, text=True, timeout=60, check=True)
    return int(float(done.stdout.strip() or 0))


class SpellingTest(AppTestCase):

    def test_misspelled_words_in_a_field_are_marked_in_the_users_language(self):
        if not Path("/usr/share/hunspell/en_US.dic").exists():
            self.skipTest("no en_US dictionary (scripts/install-deps installs hunspell-en-us)")
        self.server.route("/", SPELLING_PAGE)
        app = self.launch(env={"LANG": "en_US.UTF-8", "LANGUAGE": "", "LC_ALL": "",
                               "LC_MESSAGES": ""})
        window = app.window()
        self.server.wait_report(kind("ready"), timeout=harness.START_TIMEOUT)
        window.activate()
        shots = Path(tempfile.mkdtemp(prefix="larkspan-e2e-spelling-"))
        self.addCleanup(shutil.rmtree, shots, True)

        harness.x("xdotool", "type", "--delay", "30", "the quick brown fox jumps over it ")
        time.sleep(1.5)
        self.assertEqual(red_pixels(window.screenshot(shots / "correct.png")), 0)

        harness.x("xdotool", "type", "--delay", "30", "thsi sentense is mispeled ")
        harness.poll(lambda: red_pixels(window.screenshot(shots / "misspelled.png")) > 20,
                     harness.WAIT_TIMEOUT, "red misspelling marks under the words", interval=1)
        window.key("ctrl+q")
        self.assertEqual(app.wait_exit(), 0)


if __name__ == "__main__":
    unittest.main()
