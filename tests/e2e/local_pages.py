"""Helpers for tests that drive the fixture pages of tests/e2e/frontend.

Those pages are embedded in the end-to-end build and served at
kavra://localhost/<name>, the only origin that is granted commands. The app
starts on the loopback server's "/", which sends the web view on to them.
"""

from __future__ import annotations

import json
import re
import urllib.parse
from pathlib import Path

import harness

FRONTEND = Path(__file__).resolve().parent / "frontend"
KIT_SCRIPT = (FRONTEND / "bridge_kit.js").read_text()

# The shape of an invoke key: 20 characters of the Z85 alphabet.
Z85_TOKEN = re.compile(r"[0-9A-Za-z.\-:+=^!/*?&<>()\[\]{}@%$#]{20}")


def local_url(page: str, **params: str) -> str:
    """kavra://localhost/<page> with the report address and `params` in the query."""
    query = urllib.parse.urlencode({"report": harness.ORIGIN + harness.REPORT_PATH, **params})
    return f"kavra://localhost/{page}?{query}"


def serve_kit(server: harness.LoopbackServer) -> None:
    """Serves bridge_kit.js to remote pages at /bridge_kit.js."""
    server.route("/bridge_kit.js", KIT_SCRIPT, content_type="text/javascript")


def start_on_local_page(server: harness.LoopbackServer, page: str, **params: str) -> str:
    """Makes the start page "/" forward the web view to a local page; returns its URL."""
    url = local_url(page, **params)
    server.route("/", f"<!doctype html><script>location.href = {json.dumps(url)};</script>")
    return url


def check_report(server: harness.LoopbackServer, name: str, timeout: float = harness.WAIT_TIMEOUT):
    """The data of the page's report for the check `name`."""
    return server.wait_report(lambda d: isinstance(d, dict) and d.get("check") == name,
                              timeout=timeout).data


def event_reports(server: harness.LoopbackServer, event: str) -> list[dict]:
    """Every report of the page event `event` ("kavra://resize") so far, in order."""
    return [r.data for r in server.reports
            if isinstance(r.data, dict) and r.data.get("event") == event]


def wait_event(server: harness.LoopbackServer, event: str, predicate=lambda _d: True, *,
               count: int = 1, timeout: float = harness.WAIT_TIMEOUT) -> dict:
    """Waits for the `count`-th report of `event` whose data matches `predicate`."""
    return server.wait_report(
        lambda d: isinstance(d, dict) and d.get("event") == event and predicate(d),
        count=count, timeout=timeout).data


def refusal(command: str) -> dict:
    """How a page sees a command refused by the permission check."""
    return {"ok": False, "error": f"Command {command} not allowed by ACL"}


def failure(message: str) -> dict:
    return {"ok": False, "error": message}


_RENDERED_KEY = re.compile(
    rb"const invokeKey = JSON\.parse\('\"([0-9A-Za-z.\-:+=^!/*?&<>()\[\]{}@%$#]{20})\"'\)")


def read_invoke_key(pid: int) -> str | None:
    """The invoke key of a running app, read from the request sender script in
    its memory; None when the memory cannot be read (no permission)."""
    try:
        maps = Path(f"/proc/{pid}/maps").read_text().splitlines()
        memory = open(f"/proc/{pid}/mem", "rb", buffering=0)
    except OSError:
        return None
    with memory:
        for line in maps:
            fields = line.split()
            if len(fields) < 2 or not fields[1].startswith("rw"):
                continue
            start, end = (int(v, 16) for v in fields[0].split("-"))
            if end - start > 1 << 30:
                continue
            try:
                memory.seek(start)
                found = _RENDERED_KEY.search(memory.read(end - start))
            except (OSError, ValueError, OverflowError):
                continue
            if found:
                return found.group(1).decode()
    return None
