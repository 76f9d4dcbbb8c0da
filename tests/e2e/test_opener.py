"""The opener extension in the real engine: link clicks handed to the system
launcher (a stand-in `xdg-open` first on PATH records its arguments), the
commands' refusals, and the same link in a remote page, which is refused."""

from __future__ import annotations

import json
import os
import shutil
import tempfile
import time
import unittest
from pathlib import Path

import harness
from local_pages import check_report, failure, refusal, start_on_local_page

# Quotes, a ";", a command substitution and a space: one argument, untouched.
ODD_URL = "https://example.test/a?q=%22x%22;$(id)&b='c' \"d\"`uname`"

# Whether each synthetic click of opener.html is handed to the launcher.
CLICKS = {
    "blank_https": True,
    "blank_http_own_server": True,
    "ctrl_plain": True,
    "shift_plain": True,
    "plain": False,
    "alt_plain": False,
    "alt_blank": False,
    "meta_blank": False,
    "middle_blank": False,
    "middle_ctrl_plain": False,
    "shadow_blank": True,
    # A window listener's composed path stops at a closed shadow root.
    "closed_shadow_blank": False,
    "nested_blank": True,
    "prevented_earlier": False,
    "mailto_blank": True,
    "tel_blank": True,
    "ftp_blank": False,
    "data_blank": False,
}

QUIET_WAIT = 1.5  # how long a launcher that should not run is given to run anyway


class FakeLauncher:
    """An `xdg-open` in a temporary directory that appends each call's
    arguments as one JSON line to a file."""

    def __init__(self):
        self.directory = Path(tempfile.mkdtemp(prefix="larkspan-fake-xdg-open-"))
        self.log = self.directory / "calls.jsonl"
        script = self.directory / "xdg-open"
        script.write_text(
            "#!/usr/bin/python3\n"
            "import json, sys\n"
            f"with open({str(self.log)!r}, 'a') as log:\n"
            "    log.write(json.dumps(sys.argv[1:]) + '\\n')\n")
        script.chmod(0o755)

    def remove(self) -> None:
        shutil.rmtree(self.directory, ignore_errors=True)

    def env(self) -> dict[str, str]:
        return {"PATH": f"{self.directory}:{os.environ.get('PATH', '')}"}

    def calls(self) -> list[list[str]]:
        try:
            text = self.log.read_text()
        except FileNotFoundError:
            return []
        # A line still being written has no newline yet.
        return [json.loads(line) for line in text.splitlines(keepends=True) if line.endswith("\n")]

    def wait_calls(self, count: int, timeout: float = harness.WAIT_TIMEOUT) -> list[list[str]]:
        harness.poll(lambda: len(self.calls()) >= count, timeout, f"{count} launcher calls")
        return self.calls()


def click_in_window(window: harness.Window, fraction_y: float) -> None:
    """A real pointer click at the window's horizontal middle, `fraction_y` down."""
    window.activate()
    g = window.geometry()
    # Not "--sync": it waits for a motion that never comes when the pointer
    # is already there.
    harness.x("xdotool", "mousemove", str(g.x + g.width // 2), str(g.y + int(g.height * fraction_y)))
    time.sleep(0.3)
    harness.x("xdotool", "click", "1")


class LocalPageOpenerTest(harness.AppTestCase):
    """One run of opener.html, a local page granted open_url: a real click on
    a "_blank" link, a table of synthetic clicks, then the commands."""

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.launcher = FakeLauncher()
        cls.existing = cls.launcher.directory / "shown file"
        cls.existing.write_text("x")
        cls.missing = cls.launcher.directory / "missing"
        start_on_local_page(cls.server, "opener.html", href=ODD_URL,
                            reveal=f"{cls.existing},{cls.missing}", reveal_ok=str(cls.existing))
        cls.server.route("/alt-followed", "<!doctype html><p>followed</p>")
        cls.app = cls.launch_for_class(env=cls.launcher.env())
        try:
            cls.run_page()
        except BaseException:
            cls.tearDownClass()  # not called when setUpClass fails
            raise

    @classmethod
    def run_page(cls):
        ready = check_report(cls.server, "ready", timeout=harness.START_TIMEOUT)
        cls.odd_url = ready["url"]
        # The real link covers the page's lower part; the menu bar is above it.
        click_in_window(cls.app.window(), 0.85)
        cls.real = check_report(cls.server, "real_click")
        cls.clicks = check_report(cls.server, "clicks")
        cls.commands = check_report(cls.server, "commands")
        cls.server.wait_request("/alt-followed")
        time.sleep(QUIET_WAIT)  # the launcher runs detached: let late calls land
        cls.calls = cls.launcher.calls()

    @classmethod
    def tearDownClass(cls):
        super().tearDownClass()
        cls.launcher.remove()

    def test_real_click_on_blank_link_hands_the_exact_url_over_as_one_argument(self):
        self.assertTrue(self.real["trusted"])
        self.assertTrue(self.real["prevented"])
        self.assertIn([self.odd_url], self.calls)
        self.assertEqual(self.calls.count([self.odd_url]), 1)
        self.assertTrue(self.real["unchanged"], self.real["location"])

    def test_every_launcher_call_has_a_single_argument(self):
        for call in self.calls:
            self.assertEqual(len(call), 1, call)

    def test_clicks_are_handed_over_exactly_when_they_qualify(self):
        results = self.clicks["results"]
        self.assertEqual(set(results), set(CLICKS))
        self.assertTrue(self.clicks["unchanged"])
        launched = [call[0] for call in self.calls]
        for name, handed_over in CLICKS.items():
            with self.subTest(name):
                url = results[name]["url"]
                if name == "prevented_earlier":
                    self.assertTrue(results[name]["prevented"])  # by the page's own handler
                else:
                    self.assertEqual(results[name]["prevented"], handed_over)
                self.assertEqual(launched.count(url), 1 if handed_over else 0, url)

    def test_nothing_else_reaches_the_launcher(self):
        expected = {self.odd_url, str(self.existing.parent)}
        expected |= {self.clicks["results"][n]["url"] for n, handed in CLICKS.items() if handed}
        self.assertEqual(sorted(c[0] for c in self.calls), sorted(expected))

    def test_open_url_refuses_other_programs_and_capital_schemes(self):
        self.assertEqual(self.commands["safari"],
                         failure("Not allowed to open url https://x with Safari"))
        self.assertEqual(self.commands["in_app_browser"],
                         failure("Not allowed to open url https://x with inAppBrowser"))
        self.assertEqual(self.commands["capitals"], failure("Not allowed to open url HTTPS://X"))

    def test_open_path_is_not_granted(self):
        self.assertEqual(self.commands["open_path"], refusal("plugin:opener|open_path"))

    def test_reveal_fails_on_a_missing_path_and_shows_nothing(self):
        self.assertEqual(self.commands["reveal_missing"],
                         failure("No such file or directory (os error 2)"))
        # Without a file manager on the session bus the folder goes to the
        # launcher: once, for the call whose paths all exist.
        self.assertEqual(self.commands["reveal_existing"], {"ok": True, "value": None})
        self.assertEqual(self.calls.count([str(self.existing.parent)]), 1)

    def test_alt_click_on_plain_link_is_followed_by_the_web_view(self):
        self.assertEqual(self.server.requests_for("/alt-followed")[0].method, "GET")
        self.assertNotIn(f"{harness.ORIGIN}/alt-followed", [c[0] for c in self.calls])


REMOTE_PAGE = """
<a id='link' target='_blank'
   style='position: fixed; left: 0; right: 0; top: 40%; bottom: 0; display: block'>link</a>
<script>
'use strict';
const link = document.getElementById('link');
link.href = HREF;
const start = location.href;
const rejections = [];
window.addEventListener('unhandledrejection', (event) => { rejections.push(String(event.reason)); });
let prevented = null;
window.addEventListener('click', (event) => {
  prevented = event.defaultPrevented;
  setTimeout(() => {
    report({ check: 'clicked', prevented, trusted: event.isTrusted, url: new URL(link.href).href });
  }, 1500);
});
setInterval(() => report({ check: 'state', unchanged: location.href === start, rejections }), 250);
report({ check: 'ready' });
</script>
"""


class RemotePageOpenerTest(harness.AppTestCase):
    """The loopback start page, which is not granted open_url: a qualifying
    click is prevented and refused, and nothing opens."""

    def test_blank_link_click_opens_nothing_and_stays(self):
        launcher = FakeLauncher()
        self.addCleanup(launcher.remove)
        self.server.route("/", harness.page(body=REMOTE_PAGE.replace("HREF", json.dumps(ODD_URL))))
        app = self.launch(env=launcher.env())
        check_report(self.server, "ready", timeout=harness.START_TIMEOUT)
        click_in_window(app.window(), 0.85)
        clicked = check_report(self.server, "clicked")
        self.assertTrue(clicked["trusted"])
        self.assertTrue(clicked["prevented"])
        state = self.server.wait_report(
            lambda d: isinstance(d, dict) and d.get("check") == "state" and d["rejections"]).data
        self.assertEqual(state["rejections"], ["Command plugin:opener|open_url not allowed by ACL"])
        time.sleep(QUIET_WAIT)
        self.assertEqual(launcher.calls(), [])
        last = [r.data for r in self.server.reports
                if isinstance(r.data, dict) and r.data.get("check") == "state"][-1]
        self.assertTrue(last["unchanged"])
        self.assertEqual(len(self.server.requests_for("/")), 1, "the page was loaded again")


if __name__ == "__main__":
    unittest.main()
