"""End-to-end harness: a loopback web server, the application launcher and window helpers.

Tests run under tests/e2e/run-under-xvfb (a virtual display with a window manager),
and some also under tests/e2e/run-under-wayland (a headless Wayland compositor),
where `WAYLAND` is true: no outside tool can reach a client's window there, so
`App.window()` acts on the window through the end-to-end build's window control
(see tests/e2e/support/variant_e2e.cpp), and tests that need X skip.
The end-to-end build loads http://127.0.0.1:<port>/ at start, so each test serves
the pages it needs from `server()` and reads back what the page reported to
POST /__report.
"""

from __future__ import annotations

import errno
import http.server
import json
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time
import unittest
import urllib.parse
from dataclasses import dataclass, field
from pathlib import Path
from typing import Callable, Iterable

SOURCE_DIR = Path(__file__).resolve().parents[2]
BUILD_DIR = Path(os.environ.get("LARKSPAN_BUILD_DIR", SOURCE_DIR / "build"))
E2E_BINARY = Path(os.environ.get("LARKSPAN_E2E_BINARY", BUILD_DIR / "larkspan-e2e"))
PRODUCT_BINARY = Path(os.environ.get("LARKSPAN_PRODUCT_BINARY", BUILD_DIR / "larkspan"))
# An AddressSanitizer build: freed memory sits in its quarantine, so resident
# memory says nothing about what the program holds.
SANITIZED = os.environ.get("LARKSPAN_E2E_SANITIZED") == "1"
PORT = int(os.environ.get("LARKSPAN_E2E_PORT", "47811"))
ORIGIN = f"http://127.0.0.1:{PORT}"

USER_AGENT = (
    "Mozilla/5.0 (Kavra/2; LarkspanDesktop/0.1.0) AppleWebKit/537.36 (KHTML, like Gecko) "
    "Larkspan/0.1.0"
)
WINDOW_TITLE = "Larkspan"
REPORT_PATH = "/__report"

# Set by tests/e2e/run-under-wayland.
WAYLAND = os.environ.get("LARKSPAN_E2E_WAYLAND") == "1"


def x11_only(reason: str):
    """Skips a test or test class under Wayland, saying what it needs from X."""
    return unittest.skipIf(WAYLAND, f"needs X11: {reason}")


# Every wait in this module has a timeout; these are the defaults.
START_TIMEOUT = 30.0
WAIT_TIMEOUT = 20.0
TEST_TIMEOUT = 120


# ---------------------------------------------------------------------------
# Loopback server


@dataclass
class Request:
    method: str
    path: str  # without the query
    query: dict[str, list[str]]
    headers: list[tuple[str, str]]
    body: bytes
    time: float  # time.monotonic() when the request arrived

    def header(self, name: str) -> str | None:
        lowered = name.lower()
        for key, value in self.headers:
            if key.lower() == lowered:
                return value
        return None


@dataclass
class Response:
    body: bytes | str = b""
    content_type: str = "text/html; charset=utf-8"
    status: int = 200
    headers: dict[str, str] = field(default_factory=dict)


@dataclass
class Report:
    data: object  # the JSON value the page posted
    request: Request

    @property
    def time(self) -> float:
        return self.request.time


Handler = Callable[[Request], Response]


def _cors_headers() -> dict[str, str]:
    # Pages of the app's own scheme (kavra://localhost) report here too.
    return {
        "Access-Control-Allow-Origin": "*",
        "Access-Control-Allow-Methods": "GET, POST, OPTIONS",
        "Access-Control-Allow-Headers": "*",
    }


class LoopbackServer:
    """A ThreadingHTTPServer on 127.0.0.1:PORT with per-test routes and a request log."""

    def __init__(self, port: int = PORT):
        self.port = port
        self._routes: dict[str, Handler] = {}
        self._requests: list[Request] = []
        self._reports: list[Report] = []
        self._changed = threading.Condition()
        self._httpd: http.server.ThreadingHTTPServer | None = None
        self._thread: threading.Thread | None = None

    # -- lifecycle

    def start(self, bind_timeout: float = 30.0) -> None:
        outer = self

        class RequestHandler(http.server.BaseHTTPRequestHandler):
            protocol_version = "HTTP/1.1"

            def log_message(self, *args):  # the request log replaces the access log
                pass

            def _handle(self):
                length = int(self.headers.get("Content-Length") or 0)
                body = self.rfile.read(length) if length else b""
                parsed = urllib.parse.urlsplit(self.path)
                request = Request(
                    method=self.command,
                    path=parsed.path,
                    query=urllib.parse.parse_qs(parsed.query),
                    headers=list(self.headers.items()),
                    body=body,
                    time=time.monotonic(),
                )
                response = outer._respond(request)
                payload = response.body.encode() if isinstance(response.body, str) else response.body
                self.send_response(response.status)
                self.send_header("Content-Type", response.content_type)
                self.send_header("Content-Length", str(len(payload)))
                self.send_header("Cache-Control", "no-store")
                for key, value in {**_cors_headers(), **response.headers}.items():
                    self.send_header(key, value)
                self.end_headers()
                if self.command != "HEAD":
                    self.wfile.write(payload)

            do_GET = do_POST = do_HEAD = do_OPTIONS = do_PUT = do_DELETE = _handle

        class Server(http.server.ThreadingHTTPServer):
            allow_reuse_address = True
            daemon_threads = True

        deadline = time.monotonic() + bind_timeout
        while True:
            try:
                self._httpd = Server(("127.0.0.1", self.port), RequestHandler)
                break
            except OSError as error:
                # The port is compiled into the end-to-end build; wait for a
                # previous run to let go of it rather than fail at once.
                if error.errno != errno.EADDRINUSE or time.monotonic() > deadline:
                    raise RuntimeError(
                        f"cannot listen on 127.0.0.1:{self.port} ({error}); another run "
                        "of the end-to-end tests may hold the port"
                    ) from error
                time.sleep(0.5)
        self._thread = threading.Thread(target=self._httpd.serve_forever, name="e2e-server",
                                        daemon=True)
        self._thread.start()

    def stop(self) -> None:
        if self._httpd:
            self._httpd.shutdown()
            self._httpd.server_close()
            self._httpd = None

    # -- routes

    def reset(self) -> None:
        """Forgets every route, request and report."""
        with self._changed:
            self._routes.clear()
        self.clear_records()

    def clear_records(self) -> None:
        """Forgets the requests and reports seen so far; the routes stay."""
        with self._changed:
            self._requests.clear()
            self._reports.clear()

    def route(self, path: str, body: bytes | str | Handler = b"", *,
              content_type: str = "text/html; charset=utf-8", status: int = 200,
              headers: dict[str, str] | None = None) -> None:
        """Serves `body` at `path`; `body` may also be a handler taking the Request."""
        if callable(body):
            handler = body
        else:
            fixed = Response(body, content_type, status, headers or {})
            handler = lambda _request: fixed  # noqa: E731
        with self._changed:
            self._routes[path] = handler

    def _respond(self, request: Request) -> Response:
        with self._changed:
            self._requests.append(request)
            if request.path == REPORT_PATH and request.method == "POST":
                try:
                    data = json.loads(request.body or b"null")
                except ValueError:
                    data = {"unparsed": request.body.decode(errors="replace")}
                self._reports.append(Report(data, request))
            handler = self._routes.get(request.path)
            self._changed.notify_all()
        if request.method == "OPTIONS" or request.path == REPORT_PATH:
            return Response(b"", "text/plain", 204 if request.method == "OPTIONS" else 200)
        if handler is None:
            return Response(b"not found", "text/plain", 404)
        return handler(request)

    # -- records

    @property
    def requests(self) -> list[Request]:
        with self._changed:
            return list(self._requests)

    @property
    def reports(self) -> list[Report]:
        with self._changed:
            return list(self._reports)

    def requests_for(self, path: str) -> list[Request]:
        return [r for r in self.requests if r.path == path]

    def _wait(self, source: Callable[[], list], predicate: Callable, count: int,
              timeout: float, what: str):
        deadline = time.monotonic() + timeout
        with self._changed:
            while True:
                matches = [item for item in source() if predicate(item)]
                if len(matches) >= count:
                    return matches[count - 1]
                remaining = deadline - time.monotonic()
                if remaining <= 0:
                    raise TimeoutError(f"no {what} after {timeout:.0f} s; saw: "
                                       f"{[_describe(i) for i in source()][-10:]}")
                self._changed.wait(remaining)

    def wait_request(self, predicate: Callable[[Request], bool] | str, *, count: int = 1,
                     timeout: float = WAIT_TIMEOUT) -> Request:
        """Waits for the `count`-th request matching `predicate` (or a path)."""
        if isinstance(predicate, str):
            path = predicate
            predicate = lambda r: r.path == path  # noqa: E731
        return self._wait(lambda: self._requests, predicate, count, timeout,
                          f"request #{count} matching")

    def wait_report(self, predicate: Callable[[object], bool] = lambda _d: True, *,
                    count: int = 1, timeout: float = WAIT_TIMEOUT) -> Report:
        """Waits for the `count`-th report whose JSON data matches `predicate`."""
        return self._wait(lambda: self._reports, lambda r: predicate(r.data), count, timeout,
                          f"report #{count} matching")


def _describe(item) -> str:
    if isinstance(item, Report):
        return f"report {item.data!r}"
    return f"{item.method} {item.path}"


_server: LoopbackServer | None = None


def server() -> LoopbackServer:
    """The process-wide loopback server, started on first use."""
    global _server
    if _server is None:
        _server = LoopbackServer()
        _server.start()
    return _server


# Defines report(data) in a page: posts JSON to the loopback server.
REPORT_SCRIPT = f"""
<script>
window.report = function (data) {{
  return fetch({json.dumps(ORIGIN + REPORT_PATH)}, {{
    method: "POST", body: JSON.stringify(data), keepalive: true,
    headers: {{"Content-Type": "text/plain"}}
  }});
}};
</script>
"""


def page(script: str = "", *, body: str = "", head: str = "") -> str:
    """An HTML page with report() defined and `script` run after it."""
    return (f"<!doctype html><html><head><meta charset='utf-8'>{REPORT_SCRIPT}{head}</head>"
            f"<body>{body}<script>{script}</script></body></html>")


# ---------------------------------------------------------------------------
# Processes


def _children(pid: int) -> list[int]:
    found = []
    for task in Path(f"/proc/{pid}/task").glob("*"):
        try:
            found += [int(c) for c in (task / "children").read_text().split()]
        except OSError:
            pass
    return found


def descendants(pid: int) -> list[int]:
    result, queue = [], [pid]
    while queue:
        for child in _children(queue.pop()):
            result.append(child)
            queue.append(child)
    return result


def process_name(pid: int) -> str:
    """The executable's file name (falls back to the 15-byte comm)."""
    try:
        return os.path.basename(os.readlink(f"/proc/{pid}/exe"))
    except OSError:
        try:
            return Path(f"/proc/{pid}/comm").read_text().strip()
        except OSError:
            return ""


def rss_kib(pid: int) -> int:
    """Resident set size of one process in KiB; 0 when it is gone."""
    try:
        for line in Path(f"/proc/{pid}/status").read_text().splitlines():
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    except OSError:
        pass
    return 0


class App:
    """One run of the application with a fresh HOME and XDG directories.

    Use as a context manager or call stop(); every process of the run is killed
    on the way out.
    """

    def __init__(self, binary: Path | str = E2E_BINARY, args: Iterable[str] = (), *,
                 home: Path | str | None = None, env: dict[str, str] | None = None,
                 wrapper: Iterable[str] = ()):
        self.binary = Path(binary)
        self.args = list(args)
        self.wrapper = list(wrapper)
        self._own_home = home is None
        self.home = Path(home) if home else Path(tempfile.mkdtemp(prefix="larkspan-e2e-home-"))
        self.extra_env = dict(env or {})
        self.process: subprocess.Popen | None = None
        self._output_dir = Path(tempfile.mkdtemp(prefix="larkspan-e2e-out-"))

    # -- lifecycle

    def environment(self) -> dict[str, str]:
        env = dict(os.environ)
        dirs = {
            "HOME": self.home,
            "XDG_DATA_HOME": self.home / ".local/share",
            "XDG_CONFIG_HOME": self.home / ".config",
            "XDG_CACHE_HOME": self.home / ".cache",
            "XDG_STATE_HOME": self.home / ".local/state",
            "XDG_RUNTIME_DIR": self.home / ".runtime",
        }
        for path in dirs.values():
            path.mkdir(parents=True, exist_ok=True)
        os.chmod(dirs["XDG_RUNTIME_DIR"], 0o700)
        env.update({k: str(v) for k, v in dirs.items()})
        # A GLib critical is a bug of ours or a misuse of a library: it ends
        # the run where it happens instead of scrolling past in a log. The
        # headless compositor has no seat, and GTK itself asks it for a
        # keyboard (a critical of GTK's own), so under Wayland they stay
        # warnings.
        if WAYLAND:
            env["LARKSPAN_E2E_CONTROL"] = str(self._control_path())
        else:
            env["G_DEBUG"] = "fatal-criticals"
        env.update(self.extra_env)
        return env

    def _control_path(self) -> Path:
        path = self._output_dir / "control"
        if not path.exists():
            os.mkfifo(path, 0o600)
        return path

    def control(self, request: str, timeout: float = WAIT_TIMEOUT) -> dict:
        """Sends one request to the window control of the end-to-end build and
        returns its answer (Wayland runs only)."""
        answers = self._control_path().with_name("control.answers")

        def lines() -> list[str]:
            try:
                return answers.read_text().splitlines()
            except OSError:
                return []

        seen = len(lines())
        # The app holds the FIFO open for reading and writing, so this never blocks
        # for long; O_NONBLOCK fails at once if the app has not opened it yet.
        deadline = time.monotonic() + timeout
        while True:
            try:
                fd = os.open(self._control_path(), os.O_WRONLY | os.O_NONBLOCK)
                break
            except OSError as error:
                if error.errno != errno.ENXIO or time.monotonic() > deadline:
                    raise
                time.sleep(0.1)
        try:
            os.write(fd, (request + "\n").encode())
        finally:
            os.close(fd)
        answer = poll(lambda: lines()[seen:seen + 1], timeout, f"answer to {request!r}")
        return json.loads(answer[0])

    def start(self) -> "App":
        if not self.binary.exists():
            raise unittest.SkipTest(f"{self.binary} is not built")
        self._stdout = open(self._output_dir / "stdout", "wb")
        self._stderr = open(self._output_dir / "stderr", "wb")
        self.start_time = time.monotonic()
        self.process = subprocess.Popen(
            [*self.wrapper, str(self.binary), *self.args],
            env=self.environment(), stdin=subprocess.DEVNULL, stdout=self._stdout,
            stderr=self._stderr, start_new_session=True, cwd=self.home)
        return self

    @property
    def pid(self) -> int:
        assert self.process is not None, "the app was not started"
        return self.process.pid

    def running(self) -> bool:
        return self.process is not None and self.process.poll() is None

    def wait_exit(self, timeout: float = WAIT_TIMEOUT) -> int:
        """Waits for the process to end and returns its exit status (-N for signal N)."""
        try:
            return self.process.wait(timeout)
        except subprocess.TimeoutExpired:
            raise TimeoutError(f"the app did not exit within {timeout:.0f} s; stderr:\n"
                               f"{self.stderr[-2000:]}") from None

    def stop(self) -> None:
        """Kills every process of the run that is still alive and removes its files."""
        if self.process is not None:
            # A run that failed (a crash, a sanitizer's report) leaves its last
            # words in the test log before its files go.
            if self.process.poll() is not None and self.process.returncode != 0:
                self._stderr.flush()
                sys.stderr.write(f"[harness] the app ended with {self.process.returncode}; "
                                 f"its standard error ends with:\n{self.stderr[-6000:]}\n")
            try:
                os.killpg(self.process.pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
            try:
                self.process.wait(10)
            except subprocess.TimeoutExpired:
                pass
            self._stdout.close()
            self._stderr.close()
        if self._own_home:
            shutil.rmtree(self.home, ignore_errors=True)
        shutil.rmtree(self._output_dir, ignore_errors=True)

    def __enter__(self) -> "App":
        return self.start()

    def __exit__(self, *exc) -> None:
        self.stop()

    # -- output

    def _read(self, name: str) -> str:
        try:
            return (self._output_dir / name).read_text(errors="replace")
        except OSError:
            return ""

    @property
    def stdout(self) -> str:
        return self._read("stdout")

    @property
    def stderr(self) -> str:
        return self._read("stderr")

    # -- child processes

    def web_processes(self) -> list[int]:
        return [p for p in descendants(self.pid) if process_name(p).startswith("WebKitWebProces")]

    def wait_web_process(self, timeout: float = WAIT_TIMEOUT) -> int:
        return poll(lambda: (self.web_processes() or [None])[0], timeout,
                    "a WebKitWebProcess child of the app")

    def kill_web_process(self) -> int:
        pid = self.wait_web_process()
        os.kill(pid, signal.SIGKILL)
        return pid

    # -- window

    def window(self, timeout: float = START_TIMEOUT) -> "Window | WaylandWindow":
        """The app's main window once it is shown."""
        if WAYLAND:
            window = WaylandWindow(self)
            poll(lambda: window.state().get("mapped"), timeout, "mapped main window",
                 interval=0.2)
            return window
        return find_window(pid=self.pid, timeout=timeout)


def poll(probe: Callable[[], object], timeout: float, what: str, interval: float = 0.1):
    """Calls `probe` until it returns something truthy; raises TimeoutError otherwise."""
    deadline = time.monotonic() + timeout
    while True:
        value = probe()
        if value:
            return value
        if time.monotonic() > deadline:
            raise TimeoutError(f"no {what} after {timeout:.0f} s")
        time.sleep(interval)


# ---------------------------------------------------------------------------
# X helpers (xdotool, xprop, wmctrl, ImageMagick)


def x(*args: str, timeout: float = 10.0, cwd: Path | str | None = None) -> str:
    """Runs an X tool (or another display tool) and returns its standard output."""
    done = subprocess.run(list(args), capture_output=True, text=True, timeout=timeout, cwd=cwd)
    if done.returncode != 0:
        raise RuntimeError(f"{' '.join(args)} failed ({done.returncode}): {done.stderr.strip()}")
    return done.stdout


def screen_size() -> tuple[int, int]:
    width, height = x("xdotool", "getdisplaygeometry").split()
    return int(width), int(height)


@dataclass(frozen=True)
class Geometry:
    x: int
    y: int
    width: int
    height: int


class Window:
    def __init__(self, window_id: int):
        self.id = window_id

    def name(self) -> str:
        return x("xdotool", "getwindowname", str(self.id)).rstrip("\n")

    def prop(self, name: str) -> str:
        """One property as xprop prints it (the part after ' = ')."""
        line = x("xprop", "-id", str(self.id), name).strip()
        return line.split(" = ", 1)[1] if " = " in line else ""

    def size(self) -> tuple[int, int]:
        """The client area's width and height (menu bar and page, no frame)."""
        g = self.geometry()
        return g.width, g.height

    def geometry(self) -> Geometry:
        """The client area (without the frame), in root coordinates."""
        # xwininfo, since xdotool counts the frame offset twice under a
        # reparenting window manager.
        info = {}
        for line in x("xwininfo", "-id", str(self.id)).splitlines():
            key, _, value = line.strip().partition(":")
            info[key] = value.strip()
        return Geometry(int(info["Absolute upper-left X"]), int(info["Absolute upper-left Y"]),
                        int(info["Width"]), int(info["Height"]))

    def frame_extents(self) -> tuple[int, int, int, int]:
        """left, right, top, bottom decoration sizes set by the window manager."""
        text = self.prop("_NET_FRAME_EXTENTS")
        return tuple(int(v) for v in text.split(", ")) if text else (0, 0, 0, 0)

    def frame(self) -> Geometry:
        """The window including its decorations."""
        g = self.geometry()
        left, right, top, bottom = self.frame_extents()
        return Geometry(g.x - left, g.y - top, g.width + left + right, g.height + top + bottom)

    def activate(self) -> None:
        # xdotool refuses to ask a window manager that has not announced
        # _NET_ACTIVE_WINDOW (yet); wait for it rather than fail at once.
        poll(lambda: "_NET_ACTIVE_WINDOW" in x("xprop", "-root", "_NET_SUPPORTED"),
             WAIT_TIMEOUT, "a window manager that supports _NET_ACTIVE_WINDOW")
        x("xdotool", "windowactivate", "--sync", str(self.id))

    def key(self, *keys: str) -> None:
        """Types key combinations ("ctrl+q") into the window, which is focused first."""
        self.activate()
        x("xdotool", "key", "--clearmodifiers", *keys)

    def resize(self, width: int, height: int) -> None:
        """Asks for a client size; the window manager applies the size hints."""
        x("xdotool", "windowsize", "--sync", str(self.id), str(width), str(height), timeout=5)

    def request_close(self) -> None:
        """A window-manager close request (as the close button sends it)."""
        x("wmctrl", "-i", "-c", hex(self.id))

    def screenshot(self, path: Path | str, *, with_frame: bool = False) -> Path:
        """Saves the window's client area (menu bar and page), or the whole frame, as an image."""
        # Cut from the screen: the page is composited onto the screen, and an
        # image of the window alone can miss it.
        g = self.frame() if with_frame else self.geometry()
        x("import", "-window", "root", "-crop", f"{g.width}x{g.height}+{g.x}+{g.y}", "+repage",
          str(path), timeout=30)
        return Path(path)

    def exists(self) -> bool:
        return subprocess.run(["xdotool", "getwindowname", str(self.id)],
                              capture_output=True).returncode == 0


class WaylandWindow:
    """The main window under Wayland, through the end-to-end build's window control.

    Wayland tells no client where a window is, nor lets one client act on
    another's window: there is no position here, and sizes and close requests
    go through the app's own toolkit as a compositor's would.
    """

    def __init__(self, app: App):
        self.app = app

    def state(self) -> dict:
        state = self.app.control("state")
        if "error" in state:
            return {}
        return state

    def name(self) -> str:
        return self.state()["title"]

    def size(self) -> tuple[int, int]:
        """The window's size as the toolkit sets it: menu bar and page, no shadow."""
        state = self.state()
        return state["width"], state["height"]

    def resize(self, width: int, height: int) -> None:
        self.app.control(f"resize {width} {height}")

    def request_close(self) -> None:
        """The close request that a compositor sends for the close button."""
        self.app.control("close")

    def exists(self) -> bool:
        return self.app.running() and bool(self.state().get("mapped"))


def wayland_screenshot(path: Path | str) -> Path:
    """Saves the whole output of the headless compositor as a PNG (weston-screenshooter)."""
    folder = Path(tempfile.mkdtemp(prefix="larkspan-e2e-shot-"))
    try:
        x("weston-screenshooter", timeout=30, cwd=folder)
        shots = sorted(folder.glob("*.png"))
        if not shots:
            raise RuntimeError("weston-screenshooter saved no image")
        shutil.move(str(shots[-1]), str(path))
    finally:
        shutil.rmtree(folder, ignore_errors=True)
    return Path(path)


def find_window(*, pid: int | None = None, name: str | None = None,
                timeout: float = START_TIMEOUT) -> Window:
    """The visible top-level window of `pid` (or with the exact title `name`)."""
    query = ["--pid", str(pid)] if pid is not None else ["--name", f"^{name}$"]

    def probe():
        done = subprocess.run(["xdotool", "search", "--onlyvisible", *query],
                              capture_output=True, text=True)
        ids = [int(w) for w in done.stdout.split()]
        # GTK also maps small helper windows; the top-level one has a title.
        for window_id in ids:
            window = Window(window_id)
            try:
                if window.prop("WM_NAME") or name is None:
                    return window
            except RuntimeError:
                continue
        return None

    return poll(probe, timeout, f"window ({' '.join(query)})", interval=0.2)


def screenshot(path: Path | str) -> Path:
    """Saves the whole virtual screen as an image."""
    x("import", "-window", "root", str(path), timeout=30)
    return Path(path)


# ---------------------------------------------------------------------------
# Test case base


class AppTestCase(unittest.TestCase):
    """Resets the server between tests and bounds each test's running time.

    `launch()` starts the app and registers its teardown; a class that shares
    one run between its tests starts it in setUpClass with `launch_for_class()`.
    """

    test_timeout = TEST_TIMEOUT

    @classmethod
    def setUpClass(cls):
        cls.server = server()
        cls.server.reset()
        cls._class_apps = []

    @classmethod
    def tearDownClass(cls):
        for app in cls._class_apps:
            app.stop()

    @classmethod
    def launch_for_class(cls, *args, **kwargs) -> App:
        """Starts a run shared by the class's tests; the server's records start empty."""
        app = App(*args, **kwargs)
        cls._class_apps.append(app)
        cls.server.clear_records()
        return app.start()

    def launch(self, *args, **kwargs) -> App:
        """Starts a run for this test; the server's records start empty."""
        app = App(*args, **kwargs)
        self.addCleanup(app.stop)
        self.server.clear_records()
        return app.start()

    def setUp(self):
        def expire(_signum, _frame):
            raise TimeoutError(f"{self.id()} ran longer than {self.test_timeout} s")

        previous = signal.signal(signal.SIGALRM, expire)
        signal.alarm(self.test_timeout)
        self.addCleanup(signal.signal, signal.SIGALRM, previous)
        self.addCleanup(signal.alarm, 0)
