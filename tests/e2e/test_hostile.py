"""Hostile pages: bodies the engine cannot hand over (Blob, File), large bodies
and floods without the invoke key, from a remote page and from a local page.
The application must stay alive, answer the next normal call, keep its memory
and keep answering while the flood lasts."""

from __future__ import annotations

import json
import os
import shutil
import sys
import tempfile
import unittest
from pathlib import Path

import harness
from local_pages import FRONTEND, check_report, failure, local_url, refusal, serve_kit

HOSTILE_PAGE = (FRONTEND / "hostile.html").read_text()
HOSTILE_KIT = (FRONTEND / "hostile_kit.js").read_text()

MIB = 1024
# How many requests with a wrong key one web view leaves pending at a time.
MAX_UNANSWERED = 8


def serve_hostile(server: harness.LoopbackServer, mode: str, local: bool) -> None:
    """Makes "/" lead to the hostile page in `mode`, remote or local."""
    serve_kit(server)
    server.route("/hostile_kit.js", HOSTILE_KIT, content_type="text/javascript")
    server.route("/hostile.html", HOSTILE_PAGE)
    target = local_url("hostile.html", mode=mode) if local else f"/hostile.html?mode={mode}"
    server.route("/", f"<!doctype html><script>location.href = {target!r};</script>")


class HostileBodiesTest(harness.AppTestCase):
    """Every body kind, by fetch, no-cors fetch, XMLHttpRequest and form, to both schemes."""

    def run_table(self, local: bool) -> None:
        serve_hostile(self.server, "table", local)
        app = self.launch()
        data = check_report(self.server, "table", timeout=90)
        self.assertTrue(app.running(), f"the app ended:\n{app.stderr[-3000:]}")
        self.assertEqual(data["normal"], failure("Command x not found"))
        outcomes = data["outcomes"]
        self.assertEqual(len(outcomes), 2 * 6 * 3 + 6 * 2 + 4, outcomes)
        # A made-up key is never answered: those requests stay pending, the
        # last eight of them; older ones are ended with a network error.
        wrong_key = [value for name, value in outcomes.items() if "wrong_key" in name]
        self.assertEqual(len(wrong_key), 12)
        self.assertEqual(wrong_key.count("pending"), MAX_UNANSWERED, outcomes)
        self.assertEqual(wrong_key.count("failed"), 12 - MAX_UNANSWERED, outcomes)
        # Without a key the bridge scheme answers at once (500), whatever the body.
        for kind in ("blob", "typed_blob", "file_in_form_data", "bytes", "string",
                     "url_search_params"):
            self.assertEqual(outcomes[f"ipc/{kind}/fetch"], "settled", kind)
            self.assertEqual(outcomes[f"ipc/{kind}/xhr"], "settled", kind)
        # The asset scheme answers its page, whatever the body.
        self.assertEqual(outcomes["kavra/blob/no_cors"], "settled")
        self.assertTrue(app.running(), f"the app ended:\n{app.stderr[-3000:]}")

    def test_from_a_remote_page(self):
        self.run_table(local=False)

    def test_from_a_local_page(self):
        self.run_table(local=True)


def ui_rss_kib(app: harness.App) -> int:
    return harness.rss_kib(app.pid)


class FloodTest(harness.AppTestCase):
    """32 × 8 MiB with a made-up key, 32 × 8 MiB without a key, one 32 MiB JSON
    body with a made-up key on each route."""

    test_timeout = 180
    MARGIN_KIB = 64 * MIB

    def run_flood(self, local: bool) -> None:
        serve_hostile(self.server, "flood", local)
        app = self.launch()
        check_report(self.server, "ready", timeout=harness.START_TIMEOUT)
        before = ui_rss_kib(app)
        data = check_report(self.server, "flood", timeout=120)
        during = ui_rss_kib(app)
        self.assertTrue(app.running(), f"the app ended:\n{app.stderr[-3000:]}")
        # Never answered: the last eight stay pending, older ones fail.
        self.assertEqual(data["wrongKeyOutcomes"],
                         {"pending": MAX_UNANSWERED, "failed": 33 - MAX_UNANSWERED})
        # The window kept answering small calls while the flood went by.
        self.assertGreater(data["sent"], 0)
        self.assertGreaterEqual(data["answered"], data["sent"] // 3, data)
        # 34 requests with a made-up key: the first five logged, then counts.
        harness.poll(lambda: "ignored 32 bridge requests" in app.stderr, harness.WAIT_TIMEOUT,
                     "the count of wrong-key requests on stderr")
        lines = [line for line in app.stderr.splitlines() if "__KAVRA_INVOKE_KEY__" in line]
        self.assertEqual(len(lines), 7, lines)
        if harness.SANITIZED:
            return
        # While the page lives the engine keeps the bodies of the pending
        # requests (seven of 8 MiB, one of 32 MiB) and nothing more.
        held = (MAX_UNANSWERED - 1) * 8 * MIB + 32 * MIB
        self.assertLessEqual(during, before + held + self.MARGIN_KIB,
                             f"{before // MIB} MiB before, {during // MIB} MiB after the flood")
        # Once the page has moved on, they are gone too.
        check_report(self.server, "idle", timeout=harness.WAIT_TIMEOUT)
        after = harness.poll(
            lambda: (lambda rss: rss if rss <= before + self.MARGIN_KIB else None)(ui_rss_kib(app)),
            30, f"the UI process back within {self.MARGIN_KIB // MIB} MiB of {before // MIB} MiB")
        print(f"\n{self.id()}: UI process {before // MIB} MiB before, {during // MIB} MiB "
              f"after the flood, {after // MIB} MiB once the page moved on; "
              f"{data['answered']}/{data['sent']} calls answered during the flood",
              file=sys.stderr)

    def test_from_a_remote_page(self):
        self.run_flood(local=False)

    def test_from_a_local_page(self):
        self.run_flood(local=True)


ODD_ADDRESS_PAGE = """<script src='/bridge_kit.js'></script>
<script>
'use strict';
// The content policy blocks the bridge scheme: calls take the message route.
kit.runChecks({
  odd_address: async () => ({
    href: location.href,
    first: await kit.settle(kit.invoke('x')),
    second: await kit.settle(kit.invoke('plugin:window|title')),
  }),
});
</script>
"""


class BodyLimitTest(harness.AppTestCase):
    """A body of exactly 64 MiB is read; one byte more is refused with a clear text."""

    def test_body_at_the_limit_and_one_byte_over(self):
        serve_hostile(self.server, "cap", local=True)
        app = self.launch()
        data = check_report(self.server, "cap", timeout=90)
        limit = 64 * 1024 * 1024
        self.assertEqual(data["results"], {
            str(limit): {"ok": True, "value": limit},
            str(limit + 1): failure(f"request body is larger than {limit} bytes"),
            "after": {"ok": True, "value": 3},
        })
        self.assertTrue(app.running())


class OddAddressTest(harness.AppTestCase):
    """A page whose address holds characters the engine leaves unescaped."""

    def test_message_route_answers_a_page_with_bar_and_caret_in_its_query(self):
        serve_kit(self.server)
        self.server.route(
            "/odd", harness.page(body=ODD_ADDRESS_PAGE),
            headers={"Content-Security-Policy":
                     f"connect-src 'self' {harness.ORIGIN}; script-src 'self' 'unsafe-inline'"})
        self.server.route("/", "<!doctype html><script>location.href = '/odd?a|b^c{d}';</script>")
        self.launch()
        data = check_report(self.server, "odd_address", timeout=harness.START_TIMEOUT)
        self.assertIn("?a|b^c", data["href"], "the engine escaped the query after all")
        self.assertEqual(data["first"], failure("Command x not found"))
        self.assertEqual(data["second"], refusal("plugin:window|title"))


class ArrayPayloadTest(harness.AppTestCase):
    """An Array of byte values reaches the command as the same bytes on both routes."""

    def test_both_routes_hand_the_command_the_same_bytes(self):
        self.server.route("/", "<!doctype html><script>location.href = "
                          f"{local_url('bytes.html')!r};</script>")
        self.launch()
        scheme = check_report(self.server, "bytes_scheme", timeout=harness.START_TIMEOUT)
        message = check_report(self.server, "bytes_message", timeout=harness.START_TIMEOUT)
        self.assertFalse(scheme["fellBack"])
        self.assertTrue(message["fellBack"], "the second page was to use the message route")
        expected = {
            "array": {"ok": True, "value": [0, 1, 2, 127, 128, 254, 255]},
            "empty_array": {"ok": True, "value": []},
            "typed": {"ok": True, "value": [0, 1, 2, 127, 128, 254, 255]},
        }
        self.assertEqual(scheme["results"], expected)
        self.assertEqual(message["results"], expected)


class DescriptorTest(harness.AppTestCase):
    """A launched program gets the standard streams and no other descriptor of the app."""

    def test_the_opener_sees_only_descriptors_0_to_2(self):
        directory = Path(tempfile.mkdtemp(prefix="larkspan-fd-opener-"))
        self.addCleanup(shutil.rmtree, directory, True)
        log = directory / "fds.jsonl"
        opener = directory / "xdg-open"
        # Probes every descriptor number before opening anything itself.
        opener.write_text(
            "#!/usr/bin/python3 -I\n"
            "import json, os, sys\n"
            "fds = []\n"
            "for fd in range(4096):\n"
            "    try:\n"
            "        os.fstat(fd)\n"
            "        fds.append(fd)\n"
            "    except OSError:\n"
            "        pass\n"
            f"with open({str(log)!r}, 'a') as out:\n"
            "    out.write(json.dumps({'args': sys.argv[1:], 'fds': fds}) + '\\n')\n")
        opener.chmod(0o755)
        serve_hostile(self.server, "open", local=True)
        app = self.launch(env={"PATH": f"{directory}:{os.environ.get('PATH', '')}"})
        data = check_report(self.server, "open", timeout=harness.START_TIMEOUT)
        self.assertEqual(data["opened"], {"ok": True, "value": None})
        harness.poll(lambda: log.exists() and log.read_text().endswith("\n"),
                     harness.WAIT_TIMEOUT, "the stand-in opener's record")
        record = json.loads(log.read_text().splitlines()[0])
        self.assertEqual(record["args"], ["https://example.org/descriptors"])
        self.assertEqual(record["fds"], [0, 1, 2])
        # The app itself holds more than that (the engine's sockets among them).
        self.assertGreater(len(os.listdir(f"/proc/{app.pid}/fd")), 3)


if __name__ == "__main__":
    unittest.main()
