"""The application menu in the real window: editing shortcuts on the focused
page, the About dialog, closing with Ctrl+W and quitting with Ctrl+Q."""

from __future__ import annotations

import shutil
import subprocess
import time
import unittest

import harness
from local_pages import check_report, event_reports, start_on_local_page, wait_event

FIELD_TEXT = "Larkspan clipboard check 42"


def read_clipboard() -> str:
    done = subprocess.run(["xclip", "-o", "-selection", "clipboard"], capture_output=True,
                          text=True, timeout=10)
    return done.stdout if done.returncode == 0 else ""


def write_clipboard(text: str) -> None:
    subprocess.run(["xclip", "-i", "-selection", "clipboard"], input=text, text=True,
                   timeout=10, check=True)


def open_menu(window: harness.Window, *keys: str) -> None:
    """Opens the menu bar with F10 and types `keys` into it, one by one."""
    window.key("F10")
    time.sleep(0.5)
    for key in keys:
        harness.x("xdotool", "key", key)
        time.sleep(0.3)


def app_windows(pid: int) -> list[harness.Window]:
    """The app's visible windows: the main window, menus and dialogs."""
    done = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(pid)],
                          capture_output=True, text=True)
    return [harness.Window(int(w)) for w in done.stdout.split()]


class MenuTest(harness.AppTestCase):

    def test_edit_items_act_on_the_page_and_about_shows_name_and_version(self):
        if not shutil.which("xclip"):
            self.skipTest("xclip is not installed (scripts/install-deps installs it)")
        start_on_local_page(self.server, "window_events.html", field=FIELD_TEXT)
        app = self.launch()
        window = app.window()
        check_report(self.server, "listening", timeout=harness.START_TIMEOUT)

        with self.subTest("select all and copy shortcuts"):
            window.key("ctrl+a")
            window.key("ctrl+c")
            harness.poll(lambda: read_clipboard() == FIELD_TEXT, harness.WAIT_TIMEOUT,
                         f"{FIELD_TEXT!r} on the clipboard (it holds {read_clipboard()!r})")

        with self.subTest("select all and copy items of the Edit menu"):
            write_clipboard("something else")
            # F10 opens the application submenu; Right twice reaches Edit, whose
            # last item is Select All and the third from last Copy.
            open_menu(window, "Right", "Right", "Up", "Return")
            open_menu(window, "Right", "Right", "Up", "Up", "Up", "Return")
            harness.poll(lambda: read_clipboard() == FIELD_TEXT, harness.WAIT_TIMEOUT,
                         f"{FIELD_TEXT!r} on the clipboard (it holds {read_clipboard()!r})")

        with self.subTest("about"):
            # The first Down selects the first item of the application submenu: About.
            open_menu(window, "Down", "Return")
            dialog = harness.poll(lambda: next((w for w in app_windows(app.pid)
                                                if w.name().startswith("About")), None),
                                  harness.WAIT_TIMEOUT, "the About dialog")
            self.assertEqual(dialog.name(), "About Larkspan")
            texts = dialog_texts(dialog)
            self.assertIn("Larkspan", texts)
            self.assertIn("0.1.0", texts)
            dialog.key("Escape")
            harness.poll(lambda: all(w.id == window.id for w in app_windows(app.pid)),
                         harness.WAIT_TIMEOUT, "the About dialog to close")
            self.assertTrue(app.running())

    def test_close_window_shortcut_closes_like_the_close_button(self):
        start_on_local_page(self.server, "window_events.html",
                            listen="close-requested,destroyed", release="1")
        app = self.launch()
        window = app.window()
        check_report(self.server, "listening", timeout=harness.START_TIMEOUT)

        # A page that listens for the close request keeps the window open.
        window.key("ctrl+w")
        wait_event(self.server, "kavra://close-requested")
        time.sleep(1.0)
        self.assertTrue(app.running())
        self.assertTrue(window.exists())

        # Once it stops listening, the next Ctrl+W closes the window and ends the app.
        check_report(self.server, "released")
        window.key("ctrl+w")
        self.assertEqual(app.wait_exit(), 0)
        wait_event(self.server, "kavra://destroyed", timeout=1)
        self.assertEqual(len(event_reports(self.server, "kavra://close-requested")), 1)

    def test_quit_shortcut_ends_the_app_without_close_events(self):
        start_on_local_page(self.server, "window_events.html", listen="close-requested,destroyed")
        app = self.launch()
        window = app.window()
        check_report(self.server, "listening", timeout=harness.START_TIMEOUT)
        window.key("ctrl+q")
        self.assertEqual(app.wait_exit(), 0)
        time.sleep(0.5)
        self.assertEqual(event_reports(self.server, "kavra://close-requested"), [])
        self.assertEqual(event_reports(self.server, "kavra://destroyed"), [])


def dialog_texts(dialog: harness.Window, labels: int = 4) -> list[str]:
    """The selectable texts of a dialog: Tab moves the focus from label to label,
    which selects its text, and Ctrl+C copies it."""
    texts = []
    for _ in range(labels):
        dialog.key("Tab")
        dialog.key("ctrl+c")
        time.sleep(0.2)
        texts.append(read_clipboard())
    return texts

if __name__ == "__main__":
    unittest.main()
