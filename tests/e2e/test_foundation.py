"""The window, its web view and the process lifecycle, seen from outside."""

import time
import unittest
import uuid

from harness import (PRODUCT_BINARY, SOURCE_DIR, START_TIMEOUT, USER_AGENT, WAYLAND, WINDOW_TITLE,
                     AppTestCase, page, screen_size, x11_only)

MIN_SIZE = (960, 600)
INITIAL_SIZE = (1440, 900)

# Reports the page's view of itself on load and after every resize.
SELF_REPORTING_PAGE = page("""
const size = () => ({width: innerWidth, height: innerHeight});
addEventListener("load", () => {
  document.title = "A title set by the page";
  report({kind: "loaded", userAgent: navigator.userAgent, title: document.title,
          href: location.href, ...size()});
});
addEventListener("resize", () => report({kind: "resize", ...size()}));
""", head="<link rel='stylesheet' href='/style.css'>")


def kind(name):
    return lambda data: isinstance(data, dict) and data.get("kind") == name


class StartedWindowTest(AppTestCase):
    """One run, started with arguments that the app must ignore, checked read-only."""

    ARGUMENTS = ["--help", "--version", "--url=http://127.0.0.1:9/elsewhere", "/elsewhere",
                 "-x", "file.txt"]

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.server.route("/", SELF_REPORTING_PAGE)
        cls.server.route("/style.css", "body { margin: 0 }", content_type="text/css")
        cls.app = cls.launch_for_class(args=cls.ARGUMENTS)
        cls.loaded = cls.server.wait_report(kind("loaded")).data
        cls.window = cls.app.window()

    def test_first_request_is_the_start_page_with_the_user_agent(self):
        first = self.server.requests[0]
        self.assertEqual((first.method, first.path), ("GET", "/"))
        self.assertEqual(first.header("User-Agent"), USER_AGENT)
        self.assertEqual(len(USER_AGENT), 98)

    def test_every_request_carries_the_user_agent(self):
        self.server.wait_request("/style.css")
        requests = self.server.requests
        self.assertGreaterEqual(len(requests), 3)  # page, style sheet, report
        for request in requests:
            with self.subTest(path=request.path):
                self.assertEqual(request.header("User-Agent"), USER_AGENT)

    def test_page_reads_the_user_agent(self):
        self.assertEqual(self.loaded["userAgent"], USER_AGENT)

    def test_page_sees_the_initial_content_size(self):
        self.assertEqual((self.loaded["width"], self.loaded["height"]), INITIAL_SIZE)

    def test_document_title_does_not_replace_the_window_title(self):
        self.assertEqual(self.loaded["title"], "A title set by the page")
        time.sleep(0.5)  # a title change would reach the window within a loop turn
        self.assertEqual(self.window.name(), WINDOW_TITLE)
        if not WAYLAND:
            self.assertEqual(self.window.prop("_NET_WM_NAME"), f'"{WINDOW_TITLE}"')

    @x11_only("the compositor places a Wayland window, and no client learns where")
    def test_window_is_centred_on_the_screen(self):
        frame = self.window.frame()
        screen_width, screen_height = screen_size()
        # The toolkit centres the size it asked for; the window manager's title
        # bar, added afterwards, moves the centre by a few pixels.
        self.assertAlmostEqual(frame.x + frame.width / 2, screen_width / 2, delta=16)
        self.assertAlmostEqual(frame.y + frame.height / 2, screen_height / 2, delta=16)

    def test_arguments_change_nothing(self):
        self.assertEqual(self.loaded["href"], f"http://127.0.0.1:{self.server.port}/")
        self.assertEqual(self.server.requests_for("/elsewhere"), [])
        self.assertTrue(self.app.running())
        self.assertNotIn("Usage", self.app.stdout + self.app.stderr)
        self.assertNotIn("0.1.0", self.app.stdout)


class ResizeTest(AppTestCase):
    def setUp(self):
        super().setUp()
        self.server.route("/", SELF_REPORTING_PAGE)

    def size_after_resize(self, seen: int) -> tuple[int, int]:
        """The page's size once the resize reports after the first `seen` have stopped."""
        self.server.wait_report(kind("resize"), count=seen + 1)
        while True:
            count = len(self.resize_reports())
            time.sleep(0.7)
            reports = self.resize_reports()
            if len(reports) == count:
                return reports[-1]["width"], reports[-1]["height"]

    def resize_reports(self) -> list[dict]:
        return [r.data for r in self.server.reports if kind("resize")(r.data)]

    def test_resizing_stops_at_the_minimum_and_has_no_maximum(self):
        app = self.launch()
        self.server.wait_report(kind("loaded"))
        window = app.window()
        chrome = window.size()[1] - INITIAL_SIZE[1]  # the menu bar above the page

        for requested, expected in [
            ((1600, 1000 + chrome), (1600, 1000)),  # larger than the start: allowed
            ((1000, 700 + chrome), (1000, 700)),
            ((500, 300), MIN_SIZE),  # below the minimum in both directions
            ((1200, 300), (1200, MIN_SIZE[1])),  # below in one direction only
        ]:
            with self.subTest(requested=requested):
                seen = len(self.resize_reports())
                window.resize(*requested)
                self.assertEqual(self.size_after_resize(seen), expected)
                self.assertGreaterEqual(window.size()[0], MIN_SIZE[0])


class ShutdownTest(AppTestCase):
    def setUp(self):
        super().setUp()
        self.server.route("/", page("addEventListener('load', () => report({kind: 'loaded'}));"))

    def test_window_manager_close_request_ends_with_status_0(self):
        app = self.launch()
        self.server.wait_report(kind("loaded"))
        app.window().request_close()
        self.assertEqual(app.wait_exit(), 0, app.stderr)

    @unittest.skipUnless((SOURCE_DIR / "platform/gtk/menu_bar.cpp").exists(),
                         "the menu bar that carries the quit shortcut is not built yet")
    @x11_only("keys are typed with xdotool; the headless compositor has no keyboard")
    def test_quit_shortcut_ends_with_status_0(self):
        app = self.launch()
        self.server.wait_report(kind("loaded"))
        app.window().key("ctrl+q")
        self.assertEqual(app.wait_exit(), 0, app.stderr)

    @x11_only("the product build has no window control, and Wayland shows no "
              "client another's window")
    def test_product_build_opens_its_window_without_the_service(self):
        # The product loads the real service's https address, which cannot be
        # reached here: the window still opens, and closes normally.
        app = self.launch(PRODUCT_BINARY)
        window = app.window()
        self.assertEqual(window.name(), WINDOW_TITLE)
        self.assertGreaterEqual(window.size(), INITIAL_SIZE)
        window.request_close()
        self.assertEqual(app.wait_exit(), 0, app.stderr)


class WebProcessTest(AppTestCase):
    def test_killed_web_process_reloads_the_page(self):
        self.server.route("/", page("addEventListener('load', () => report({kind: 'loaded'}));"))
        app = self.launch()
        self.server.wait_report(kind("loaded"))
        window = app.window()

        killed = app.kill_web_process()
        # The reload starts a new web process: allow it a start's time.
        self.server.wait_request("/", count=2, timeout=START_TIMEOUT)
        self.server.wait_report(kind("loaded"), count=2, timeout=START_TIMEOUT)
        self.assertTrue(app.running())
        self.assertTrue(window.exists())
        self.assertNotIn(killed, app.web_processes())


class WebsiteDataTest(AppTestCase):
    def test_local_storage_persists_between_runs_with_the_same_home(self):
        value = uuid.uuid4().hex
        self.server.route("/", page(f"""
addEventListener("load", () => {{
  const stored = localStorage.getItem("larkspan-e2e");
  if (stored === null) localStorage.setItem("larkspan-e2e", "{value}");
  report({{kind: "loaded", stored}});
}});
"""))

        first = self.launch()
        self.assertIsNone(self.server.wait_report(kind("loaded")).data["stored"])
        time.sleep(1)  # let the storage write reach the disk before closing
        first.window().request_close()
        self.assertEqual(first.wait_exit(), 0, first.stderr)

        second = self.launch(home=first.home)
        self.assertEqual(self.server.wait_report(kind("loaded")).data["stored"], value)


if __name__ == "__main__":
    unittest.main()
