"""Soak runs of the bridge in the real engine: a flood of calls in flight at
once, a channel carrying 64 MiB, a web content process killed again and again,
and a thousand navigations between a remote and a local page with calls in
flight. Each prints what it measured and asserts counts only (answers,
messages, bytes, KiB, descriptors, threads), never how long anything took."""

from __future__ import annotations

import json
import os
import random
import sys
import time
import unittest
from pathlib import Path

import harness
from local_pages import FRONTEND, KIT_SCRIPT, failure, refusal, serve_kit, start_on_local_page

SOAK_KIT = (FRONTEND / "soak_kit.js").read_text()
SOAK_PAGE = (FRONTEND / "soak.html").read_text()

MIB = 1 << 20


def figure(text: str) -> None:
    """Prints a measured figure where the test log shows it."""
    print(f"[soak] {text}", file=sys.stderr, flush=True)


def is_check(data, name: str) -> bool:
    return isinstance(data, dict) and data.get("check") == name


def checks(server: harness.LoopbackServer, name: str) -> list[dict]:
    return [r.data for r in server.reports if is_check(r.data, name)]


def assert_page_ran(test: unittest.TestCase, app: harness.App) -> None:
    """Fails at once when the app is gone or the page's script threw."""
    test.assertTrue(app.running(), app.stderr[-2000:])
    test.assertEqual(checks(test.server, "failed"), [])


def thread_count(pid: int) -> int:
    for line in Path(f"/proc/{pid}/status").read_text().splitlines():
        if line.startswith("Threads:"):
            return int(line.split()[1])
    return 0


def fd_count(pid: int) -> int:
    """Open descriptors, less the /proc and /sys files of the engine's memory
    pressure monitor, which it opens once, seconds after start."""
    count = 0
    for fd in os.listdir(f"/proc/{pid}/fd"):
        try:
            target = os.readlink(f"/proc/{pid}/fd/{fd}")
        except OSError:
            continue
        count += not target.startswith(("/proc/", "/sys/"))
    return count


class InvokeFloodTest(harness.AppTestCase):
    """Rounds of 10,000 calls in flight at once from one local page."""

    test_timeout = 240
    CALLS = 10_000
    # How much the UI process may grow from the end of the warm-up round to
    # the end of the second, identical round.
    RSS_GROWTH_BOUND_KIB = 30 * 1024

    def wait_round(self, app: harness.App, round_number: int) -> tuple[dict, int]:
        """The page's report of a round, and the UI process's peak RSS meanwhile."""
        peak = 0
        deadline = time.monotonic() + 180
        while True:
            peak = max(peak, harness.rss_kib(app.pid))
            done = [d for d in checks(self.server, "invoke") if d["round"] == round_number]
            if done:
                return done[0], peak
            assert_page_ran(self, app)
            if time.monotonic() > deadline:
                raise TimeoutError(f"round {round_number} did not finish")
            time.sleep(0.1)

    def assert_round(self, data: dict) -> None:
        calls = self.CALLS
        per_kind = calls // 5
        self.assertEqual((data["settled"], data["pending"], data["doubleSettled"]), (calls, 0, 0),
                         f"calls never settled: {data['pendingCalls']}")
        self.assertEqual(data["wrongCount"], 0, data["wrong"])
        self.assertEqual(data["kinds"], {
            "granted": {"resolved": per_kind, "rejected": 0, "right": per_kind},
            "refused": {"resolved": 0, "rejected": per_kind, "right": per_kind},
            "refused_echo": {"resolved": 0, "rejected": per_kind, "right": per_kind},
            "missing": {"resolved": 0, "rejected": per_kind, "right": per_kind},
            "missing_echo": {"resolved": 0, "rejected": per_kind, "right": per_kind},
        })
        self.assertEqual(data["fixedValues"], {
            "granted resolved: Larkspan": per_kind,
            f"refused rejected: {refusal('plugin:window|close')['error']}": per_kind,
            f"missing rejected: {failure('Command x not found')['error']}": per_kind,
        })
        # Of each call's two callbacks exactly one ran, once; none took the id
        # of another live one, none is left behind and no answer came for an
        # id the page did not know.
        self.assertEqual(data["runs"], {"1": calls})
        self.assertEqual(data["overwrites"], 0)
        self.assertEqual(data["registryLeft"], 0)
        self.assertEqual(data["unknownCallbackWarnings"], 0)

    def test_every_call_settles_once_with_its_own_answer_and_memory_returns(self):
        opened = {"round": 0}

        def gate(request: harness.Request) -> harness.Response:
            round_number = int(request.query["round"][0])
            return harness.Response("go" if round_number <= opened["round"] else "wait",
                                    "text/plain")

        self.server.route("/soak/gate", gate)
        start_on_local_page(self.server, "soak.html", run="invoke", count=str(self.CALLS),
                            rounds="2")
        app = self.launch()
        self.server.wait_request("/soak/gate", timeout=harness.START_TIMEOUT)

        levels = {}
        for round_number in (1, 2):
            before = harness.rss_kib(app.pid)
            started = time.monotonic()
            opened["round"] = round_number
            data, peak = self.wait_round(app, round_number)
            seconds = time.monotonic() - started
            levels[round_number] = harness.rss_kib(app.pid)
            figure(f"invoke round {round_number}: {data['settled']} of {self.CALLS} calls "
                   f"settled in {seconds:.1f} s; UI RSS {before} KiB before, peak {peak} KiB, "
                   f"{levels[round_number]} KiB after")
            with self.subTest(round=round_number):
                self.assert_round(data)

        growth = levels[2] - levels[1]
        figure(f"invoke: UI RSS grew {growth} KiB from the warm-up round to the second")
        # The sanitizer's quarantine keeps freed memory resident until it is
        # full; the optimised build is the one whose memory is judged.
        if not harness.SANITIZED:
            self.assertLessEqual(growth, self.RSS_GROWTH_BOUND_KIB)
        self.assertTrue(app.running())


def stream_plan(seed: int, total: int) -> list[dict]:
    """Messages of mixed kinds and sizes adding up to exactly `total` bytes:
    most small enough to be evaluated into the page, the rest up to 4 MiB and
    fetched from the channel data queue."""
    rng = random.Random(seed)
    messages, left = [], total
    while left > 0:
        kind = "random" if rng.random() < 0.75 else "json"
        if rng.random() < 0.9:
            size = rng.randint(1, 1023) if kind == "random" else rng.randint(2, 8191)
        else:
            size = int(2 ** rng.uniform(10, 22))
        size = min(size, left)
        if kind == "json" and size < 2:
            kind = "random"
        messages.append({"kind": kind, "size": size})
        left -= size
    return messages


def is_inline(message: dict) -> bool:
    return message["size"] < (1024 if message["kind"] == "random" else 8192)


class ChannelStreamTest(harness.AppTestCase):
    """64 MiB through one channel, in messages of mixed sizes."""

    test_timeout = 300
    TOTAL = 64 * MIB
    SEED = 0x5EED1

    def test_every_byte_arrives_and_the_queue_is_left_empty(self):
        plan = stream_plan(self.SEED, self.TOTAL)
        self.server.route("/soak/plan", json.dumps({"seed": self.SEED, "messages": plan}),
                          content_type="application/json")
        start_on_local_page(self.server, "soak.html", run="stream")
        app = self.launch()
        self.server.wait_request("/soak/plan", timeout=harness.START_TIMEOUT)
        started = time.monotonic()
        peak = 0
        deadline = started + 270
        while not checks(self.server, "stream"):
            peak = max(peak, harness.rss_kib(app.pid))
            assert_page_ran(self, app)
            if time.monotonic() > deadline:
                raise TimeoutError("the stream did not finish")
            time.sleep(0.1)
        data = checks(self.server, "stream")[0]
        inline = [i for i, m in enumerate(plan) if is_inline(m)]
        figure(f"stream: {len(plan)} messages ({len(inline)} inline, "
               f"{len(plan) - len(inline)} queued), {data['bytes'] / MIB:.1f} MiB received in "
               f"{time.monotonic() - started:.1f} s; UI RSS peak {peak} KiB")

        self.assertIsNone(data["answer"])
        self.assertEqual(data["end"], {"end": True, "index": len(plan)})
        self.assertEqual(data["bad"], [])
        # Every message once; together they are the whole stream.
        self.assertEqual(len(data["arrival"]), len(plan))
        self.assertEqual(sorted(data["arrival"]), list(range(len(plan))))
        self.assertEqual(data["bytes"], self.TOTAL)
        # Messages evaluated into the page directly arrive in the order sent.
        inline_arrival = [i for i in data["arrival"] if is_inline(plan[i])]
        self.assertEqual(inline_arrival, inline)
        self.assertEqual(data["queueSize"], {"ok": True, "value": 0})
        self.assertEqual(data["unknownCallbackWarnings"], 0)


class WebProcessKillTest(harness.AppTestCase):
    """The web content process killed 20 times in a row."""

    # After the first few kills in a row the app waits before each reload, up
    # to 10 s, so that a page that keeps killing its process cannot keep the
    # machine busy: 20 kills take about two and a half minutes of such waits.
    test_timeout = 480
    RELOAD_WAIT = harness.WAIT_TIMEOUT + 10
    KILLS = 20
    WARM_UP_KILLS = 5
    # Growth allowed after the warm-up kills: one descriptor leaked per kill
    # would add 15.
    FD_GROWTH_BOUND = 3
    THREAD_GROWTH_BOUND = 3

    PAGE = """
<script src='/bridge_kit.js'></script>
<script>
(async () => kit.report({
  check: 'alive',
  name: await kit.settle(kit.invoke('plugin:app|name')),
  missing: await kit.settle(kit.invoke('x')),
}))();
</script>
"""

    def test_page_comes_back_after_every_kill_without_leaking(self):
        serve_kit(self.server)
        self.server.route("/", harness.page(body=self.PAGE))
        app = self.launch()
        expected = {"check": "alive", "name": refusal("plugin:app|name"),
                    "missing": failure("Command x not found")}
        first = self.server.wait_report(lambda d: is_check(d, "alive"),
                                        timeout=harness.START_TIMEOUT).data
        self.assertEqual(first, expected)
        window = app.window()

        counts = []
        for kill in range(1, self.KILLS + 1):
            killed = app.kill_web_process()
            self.server.wait_request("/", count=kill + 1, timeout=self.RELOAD_WAIT)
            report = self.server.wait_report(lambda d: is_check(d, "alive"), count=kill + 1,
                                             timeout=self.RELOAD_WAIT).data
            self.assertEqual(report, expected, f"after kill {kill}")
            self.assertTrue(app.running(), f"the app exited after kill {kill}")
            self.assertNotIn(killed, app.web_processes())
            counts.append((fd_count(app.pid), thread_count(app.pid)))

        figure(f"kill: {self.KILLS} kills, {len(self.server.requests_for('/'))} loads of the "
               f"start page; UI fds {[c[0] for c in counts]}; threads {[c[1] for c in counts]}; "
               f"UI RSS {harness.rss_kib(app.pid)} KiB; "
               f"{len(app.web_processes())} web content processes")
        warm_up, later = counts[:self.WARM_UP_KILLS], counts[self.WARM_UP_KILLS:]
        self.assertLessEqual(max(c[0] for c in later),
                             max(c[0] for c in warm_up) + self.FD_GROWTH_BOUND)
        self.assertLessEqual(max(c[1] for c in later),
                             max(c[1] for c in warm_up) + self.THREAD_GROWTH_BOUND)
        self.assertTrue(window.exists())
        window.request_close()
        self.assertEqual(app.wait_exit(), 0, app.stderr[-2000:])


class NavigationLoopTest(harness.AppTestCase):
    """500 round trips local page -> remote page -> local page (1,000
    navigations), each page leaving while its calls and stream are in flight."""

    test_timeout = 290
    TRIPS = 500  # 1,000 navigations
    STREAM_MESSAGES = 6  # navStream in soak.html
    CALLS = 10

    def test_answers_never_reach_another_document(self):
        # The remote side is soak.html itself, its scripts inlined (one request a page).
        remote_page = SOAK_PAGE
        for name, text in (("soak_kit.js", SOAK_KIT), ("bridge_kit.js", KIT_SCRIPT)):
            tag = f'<script src="{name}"></script>'
            self.assertIn(tag, remote_page)
            remote_page = remote_page.replace(tag, f"<script>{text}</script>")
        self.server.route("/soak/remote", remote_page)
        start_on_local_page(self.server, "soak.html", run="nav", trip="1", trips=str(self.TRIPS),
                            calls=str(self.CALLS), route="scheme")
        app = self.launch()
        started = time.monotonic()
        deadline = started + 270
        while not checks(self.server, "nav_done"):
            assert_page_ran(self, app)
            self.assertEqual(checks(self.server, "nav_wrong"), [])
            if time.monotonic() > deadline:
                raise TimeoutError(f"the loop stopped after "
                                   f"{len(self.server.requests_for('/soak/remote'))} round trips")
            time.sleep(0.2)
        time.sleep(0.5)  # answers still on their way to the last documents

        documents = checks(self.server, "nav_doc")
        settled = {side: sum(d["settled"] for d in documents if d["side"] == side)
                   for side in ("local", "remote")}
        streamed = sum(d["streamed"] for d in documents)
        done = checks(self.server, "nav_done")[0]
        trips = len(self.server.requests_for("/soak/remote"))
        figure(f"nav: {trips} round trips in {time.monotonic() - started:.1f} s; "
               f"{len(documents)} documents made {len(documents) * self.CALLS} calls, "
               f"{settled['local']} (local) and {settled['remote']} (remote) settled before "
               f"their document left; {streamed} of {self.TRIPS * self.STREAM_MESSAGES} stream messages arrived "
               f"before then; {done['queueSize']} payloads left queued; "
               f"UI RSS {harness.rss_kib(app.pid)} KiB")

        self.assertEqual(trips, self.TRIPS)
        self.assertEqual(checks(self.server, "nav_wrong"), [])
        self.assertEqual(done["unknownCallbackWarnings"], 0)
        # Payloads queued for documents that left before fetching them are gone too.
        self.assertEqual(done["queueSize"], {"ok": True, "value": 0})
        for side in ("local", "remote"):
            with self.subTest(side=side):
                self.assertEqual(sorted(d["trip"] for d in documents if d["side"] == side),
                                 list(range(1, self.TRIPS + 1)))
        # Documents left with calls in flight, and answers did arrive.
        made = len(documents) * self.CALLS
        self.assertGreater(made - settled["local"] - settled["remote"], 0)
        self.assertGreater(settled["local"] + settled["remote"], 0)
        self.assertTrue(app.running())
        app.window().request_close()
        self.assertEqual(app.wait_exit(), 0, app.stderr[-2000:])


if __name__ == "__main__":
    unittest.main()
