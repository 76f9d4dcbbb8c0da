"""Menus that a local page builds: they replace the window's menu bar, and a
click or an accelerator on one of their items reaches the page as the
"kavra://menu-event" page event; the remote start page may not build any."""

from __future__ import annotations

import time
import unittest

import harness
from local_pages import (check_report, event_reports, failure, refusal, serve_kit,
                         start_on_local_page, wait_event)

MENU_EVENT = "kavra://menu-event"


def open_menu(window: harness.Window, *keys: str) -> None:
    """Opens the menu bar with F10 and types `keys` into it, one by one."""
    window.key("F10")
    time.sleep(0.5)
    for key in keys:
        harness.x("xdotool", "key", key)
        time.sleep(0.3)


class PageMenuTest(harness.AppTestCase):

    def test_a_page_menu_replaces_the_bar_and_its_items_reach_the_page(self):
        start_on_local_page(self.server, "menu.html")
        app = self.launch()
        window = app.window()
        data = check_report(self.server, "installed", timeout=harness.START_TIMEOUT)
        self.assertEqual(data["installed"], {"ok": True, "value": None})

        with self.subTest("bad input answers with failures"):
            bad = data["bad"]
            self.assertEqual(bad["itself"], failure(
                "menu `tools` cannot contain itself: it is `tools` or one of its submenus"))
            self.assertEqual(bad["ancestor"], failure(
                "menu `inner` cannot contain itself: it is `tools` or one of its submenus"))
            self.assertEqual(bad["menuInMenu"], failure(
                "a Menu cannot be an item of another menu: use a Submenu"))
            self.assertEqual(bad["removedOnce"], {"ok": True, "value": None})
            self.assertFalse(bad["removedTwice"]["ok"])
            self.assertIn("is not an item of the menu", bad["removedTwice"]["error"])
            self.assertEqual(bad["wrongType"], failure(
                "invalid args `enabled` for command `set_enabled`: invalid type: string \"no\", "
                "expected a boolean"))
            self.assertEqual(bad["unknownRid"], failure("resource id 99999 is invalid"))
            self.assertEqual(bad["macOnly"], {"ok": True, "value": None})

        with self.subTest("the accelerator of a page item"):
            window.key("ctrl+shift+y")
            self.assertEqual(wait_event(self.server, MENU_EVENT)["payload"], {"id": "run"})

        with self.subTest("choosing an item in the menu bar"):
            # F10 opens the first submenu, Tools; Down selects Run Task, the
            # next Down Wrap Lines, a check item.
            open_menu(window, "Down", "Down", "Return")
            self.assertEqual(wait_event(self.server, MENU_EVENT, count=2)["payload"],
                             {"id": "wrap", "checked": True})
            # Right moves to Extra, whose first item is Hello.
            open_menu(window, "Right", "Down", "Return")
            self.assertEqual(wait_event(self.server, MENU_EVENT, count=3)["payload"],
                             {"id": "hello"})
            # Its third item opens the submenu Nested, holding Deep.
            open_menu(window, "Right", "Down", "Down", "Down", "Right", "Return")
            self.assertEqual(wait_event(self.server, MENU_EVENT, count=4)["payload"],
                             {"id": "deep"})

        with self.subTest("the accelerator of an item with an icon"):
            window.key("ctrl+F9")
            self.assertEqual(wait_event(self.server, MENU_EVENT, count=5)["payload"],
                             {"id": "picture"})

        with self.subTest("the default menu is gone"):
            # Ctrl+Q was the default menu's Quit; the page's menu has none.
            window.key("ctrl+q")
            time.sleep(1.0)
            self.assertTrue(app.running())

        with self.subTest("a click on an item of the page's context menu"):
            g = window.geometry()
            px, py = g.x + g.width // 2, g.y + g.height // 2
            window.activate()
            harness.x("xdotool", "mousemove", str(px), str(py), "click", "3")
            popup = check_report(self.server, "popup")
            self.assertEqual(popup, {"check": "popup", "ok": True, "value": None})
            time.sleep(0.8)
            # The menu opens with its corner at the pointer; its one item lies
            # just below and to the right.
            harness.x("xdotool", "mousemove", str(px + 40), str(py + 14))
            time.sleep(0.3)
            harness.x("xdotool", "click", "1")
            self.assertEqual(wait_event(self.server, MENU_EVENT, count=6)["payload"],
                             {"id": "inspect"})

        self.assertEqual(len(event_reports(self.server, MENU_EVENT)), 6)
        self.assertTrue(app.running())


REMOTE_PAGE = """<script src='/bridge_kit.js'></script>
<script>
'use strict';
const menu = (cmd, args) => kit.settle(kit.invoke(`plugin:menu|${cmd}`, args));
(async () => kit.report({
  check: 'remote_menu',
  created: await menu('new', { kind: 'Menu' }),
  appMenu: await menu('set_as_app_menu', { rid: 1 }),
  popup: await menu('popup', { rid: 1 }),
}))();
</script>"""


class RemotePageMenuTest(harness.AppTestCase):

    def test_the_remote_start_page_may_not_build_menus(self):
        serve_kit(self.server)
        self.server.route("/", harness.page(body=REMOTE_PAGE))
        app = self.launch()
        data = check_report(self.server, "remote_menu", timeout=harness.START_TIMEOUT)
        self.assertEqual(data["created"], refusal("plugin:menu|new"))
        self.assertEqual(data["appMenu"], refusal("plugin:menu|set_as_app_menu"))
        self.assertEqual(data["popup"], refusal("plugin:menu|popup"))
        self.assertTrue(app.running())


if __name__ == "__main__":
    unittest.main()
