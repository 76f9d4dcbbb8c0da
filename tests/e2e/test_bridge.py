"""The page bridge as the service's (remote) pages meet it in the real engine:
the injected globals, refusals, the bridge scheme's answers, frames, the
post-message fallback under a content policy, and requests with a wrong key."""

from __future__ import annotations

import json
import os
import re
import tempfile
import time
import unittest
from pathlib import Path

import harness
from local_pages import Z85_TOKEN, check_report, failure, read_invoke_key, refusal, serve_kit

KIT = "<script src='/bridge_kit.js'></script>"

START_PAGE = KIT + """
<p>Remote bridge checks.</p>
<script>
'use strict';
const internals = window.__KAVRA_INTERNALS__;

function frameView(frame) {
  const view = frame.contentWindow;
  return {
    internals: typeof view.__KAVRA_INTERNALS__,
    ipc: typeof view.ipc,
    isKavra: typeof view.isKavra,
  };
}

function loadFrame(attributes) {
  return new Promise((resolve) => {
    const frame = document.createElement('iframe');
    Object.assign(frame, attributes);
    frame.onload = () => resolve(frame);
    document.body.appendChild(frame);
  });
}

kit.runChecks({
  globals: () => ({
    isKavra: window.isKavra === true,
    internals: typeof internals,
    ipc: typeof window.ipc,
  }),
  refused: async () => ({
    title: await kit.settle(internals.invoke('plugin:window|title')),
    open_url: await kit.settle(internals.invoke('plugin:opener|open_url', { url: 'https://example.org/' })),
    print: await kit.settle(window.print()),
    unknown: await kit.settle(internals.invoke('x')),
  }),
  get: async () => {
    const response = await fetch('ipc://localhost/x');
    return {
      status: response.status,
      type: response.headers.get('content-type'),
      kavraResponse: response.headers.get('Kavra-Response'),
      body: await response.text(),
    };
  },
  frames: async () => ({
    sameOrigin: frameView(await loadFrame({ src: '/frame.html' })),
    srcdoc: frameView(await loadFrame({ srcdoc: '<p>inline frame</p>' })),
  }),
  wrong_key: async () => {
    // A message with a registered callback but a key that is not the page's.
    let ran = false;
    const callback = internals.transformCallback(() => { ran = true; }, true);
    const error = internals.transformCallback(() => { ran = true; }, true);
    window.webkit.messageHandlers.ipc.postMessage(JSON.stringify({
      cmd: 'plugin:app|name', callback, error, payload: {}, options: null,
      __KAVRA_INVOKE_KEY__: 'not the invoke key',
    }));
    // The same over the bridge scheme.
    const request = fetch('ipc://localhost/plugin%3Aapp%7Cname', {
      method: 'POST',
      body: '{}',
      headers: {
        'Content-Type': 'application/json', 'Kavra-Callback': String(callback),
        'Kavra-Error': String(error), 'Kavra-Invoke-Key': 'not the invoke key',
      },
    }).then((response) => `answered ${response.status}`, (reason) => `failed: ${reason}`);
    const scheme = await Promise.race([request, kit.sleep(2000, 'pending')]);
    return { ran, scheme };
  },
  callback_throws: async () => {
    // A page callback that throws while taking its answer is the page's own
    // failure: the call is neither sent again nor moved to the message route.
    const warnings = [];
    const warn = console.warn;
    console.warn = (...args) => { warnings.push(args.map(String).join(' ')); warn(...args); };
    let runs = 0;
    await new Promise((resolve) => {
      const answered = () => {
        runs += 1;
        resolve();
        throw new Error('the page callback failed');
      };
      // Not once: a second answer would run them again.
      const callback = internals.transformCallback(answered);
      const error = internals.transformCallback(answered);
      internals.postMessage({ cmd: 'x', callback, error, payload: {}, options: null });
    });
    await kit.sleep(1000);
    console.warn = warn;
    return {
      runs,
      fallback: warnings.filter((w) => w.includes('IPC custom protocol failed')).length,
      after: await kit.settle(internals.invoke('x')),
    };
  },
  malformed: async () => {
    // Messages that do not decode are answered with console.error in the page.
    const errors = [];
    const error = console.error;
    console.error = (...args) => { errors.push(args.map(String).join(' ')); error(...args); };
    const post = (value) => window.webkit.messageHandlers.ipc.postMessage(value);
    post(42);  // not a string: ignored
    post('not json');
    post(JSON.stringify({ cmd: 'plugin:app|name', callback: 1, error: 2, payload: {} }));
    post(JSON.stringify({
      cmd: 'plugin:app|name', callback: 1, error: 2, payload: {},
      options: { headers: { 'bad name': 'x' } }, __KAVRA_INVOKE_KEY__: 'not the invoke key',
    }));
    // A frame has no bridge, but can reach the handler itself.
    const frame = await loadFrame({ srcdoc: '<p>frame</p>' });
    frame.contentWindow.webkit.messageHandlers.ipc.postMessage(JSON.stringify({ cmd: 'x' }));
    await kit.sleep(1500);
    console.error = error;
    return { errors };
  },
}).then(() => { location.href = '/csp.html'; });
</script>
"""

FRAME_PAGE = KIT + """
<script>
kit.report({ check: 'frame_self', internals: typeof window.__KAVRA_INTERNALS__,
             ipc: typeof window.ipc, isKavra: typeof window.isKavra });
</script>
"""

CSP_PAGE = KIT + """
<p>A page whose content policy blocks the bridge scheme.</p>
<script>
'use strict';
const internals = window.__KAVRA_INTERNALS__;
const warnings = [];
const warn = console.warn;
console.warn = (...args) => { warnings.push(args.map(String).join(' ')); warn(...args); };

kit.runChecks({
  csp_fallback: async () => ({
    title: await kit.settle(internals.invoke('plugin:window|title')),
    unknown: await kit.settle(internals.invoke('x')),
    name: await kit.settle(internals.invoke('plugin:app|name')),
    warnings,
  }),
});
</script>
"""


class RemotePageBridgeTest(harness.AppTestCase):
    """One run: the start page's checks, then the page under a content policy."""

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        serve_kit(cls.server)
        cls.server.route("/", harness.page(body=START_PAGE))
        cls.server.route("/frame.html", harness.page(body=FRAME_PAGE))
        cls.server.route(
            "/csp.html", harness.page(body=CSP_PAGE),
            headers={"Content-Security-Policy":
                     f"connect-src 'self' {harness.ORIGIN}; script-src 'self' 'unsafe-inline'"})
        cls.app = cls.launch_for_class()

    def test_globals_are_installed_in_the_top_document(self):
        data = check_report(self.server, "globals", timeout=harness.START_TIMEOUT)
        self.assertEqual(data, {"check": "globals", "isKavra": True, "internals": "object",
                                "ipc": "object"})

    def test_remote_commands_are_refused_and_unknown_ones_not_found(self):
        data = check_report(self.server, "refused", timeout=harness.START_TIMEOUT)
        self.assertEqual(data["title"], refusal("plugin:window|title"))
        self.assertEqual(data["open_url"], refusal("plugin:opener|open_url"))
        self.assertEqual(data["print"], refusal("plugin:webview|print"))
        self.assertEqual(data["unknown"], failure("Command x not found"))

    def test_get_to_the_bridge_scheme_is_answered_405_without_response_header(self):
        data = check_report(self.server, "get", timeout=harness.START_TIMEOUT)
        self.assertEqual(data["status"], 405)
        self.assertEqual(data["body"], "only POST and OPTIONS are allowed")
        self.assertEqual(data["type"], "text/plain")
        # Without "Kavra-Response: ok" the page takes its error path.
        self.assertIsNone(data["kavraResponse"])

    def test_frames_receive_no_bridge(self):
        data = check_report(self.server, "frames", timeout=harness.START_TIMEOUT)
        nothing = {"internals": "undefined", "ipc": "undefined", "isKavra": "undefined"}
        self.assertEqual(data["sameOrigin"], nothing)
        self.assertEqual(data["srcdoc"], nothing)
        frame = check_report(self.server, "frame_self", timeout=harness.START_TIMEOUT)
        self.assertEqual({k: frame[k] for k in nothing}, nothing)

    def test_wrong_key_is_not_answered_and_logged_without_the_key(self):
        data = check_report(self.server, "wrong_key", timeout=harness.START_TIMEOUT)
        self.assertFalse(data["ran"], "a callback ran for a request with a wrong key")
        self.assertEqual(data["scheme"], "pending")
        # The app's own lines; the toolkit's diagnostics (a headless Wayland
        # compositor has no keyboard, which GTK reports) are not counted.
        lines = [line for line in self.app.stderr.splitlines()
                 if line.startswith("larkspan:") and "KEY" in line.upper()]
        self.assertEqual(len(lines), 2, f"one line per wrong-key request expected: {lines}")
        for line in lines:
            self.assertNotIn("not the invoke key", line)
        key = read_invoke_key(self.app.pid)
        if key is not None:
            self.assertNotIn(key, self.app.stderr)
            self.assertIsNone(Z85_TOKEN.search(line.replace("__KAVRA_INVOKE_KEY__", "")),
                              f"the line looks like it holds a key: {line!r}")

    def test_a_throwing_page_callback_neither_resends_nor_falls_back(self):
        data = check_report(self.server, "callback_throws", timeout=harness.START_TIMEOUT)
        self.assertEqual((data["runs"], data["fallback"]), (1, 0), data)
        self.assertEqual(data["after"], failure("Command x not found"))

    def test_undecodable_messages_are_answered_with_console_errors(self):
        errors = check_report(self.server, "malformed", timeout=harness.START_TIMEOUT)["errors"]
        # 42 is ignored; the other four each give one console error in the top document.
        self.assertEqual(len(errors), 4, errors)
        self.assertIn("missing field `__KAVRA_INVOKE_KEY__`", errors)
        self.assertIn("invalid header `bad name` `x`", errors)
        self.assertIn("missing field `callback`", errors)

    def test_blocked_bridge_scheme_falls_back_to_post_message(self):
        data = check_report(self.server, "csp_fallback", timeout=harness.START_TIMEOUT)
        self.assertEqual(data["title"], refusal("plugin:window|title"))
        self.assertEqual(data["unknown"], failure("Command x not found"))
        self.assertEqual(data["name"], refusal("plugin:app|name"))
        # The first call warns and moves the page over; later calls go straight there.
        fallback = [w for w in data["warnings"] if "IPC custom protocol failed" in w]
        self.assertEqual(len(fallback), 1, data["warnings"])
        self.assertIn("Kavra will now use the postMessage interface instead", fallback[0])

    def test_zz_invoke_key_appears_nowhere(self):
        # Runs last in the class (name order): after every request above.
        check_report(self.server, "csp_fallback", timeout=harness.START_TIMEOUT)
        outputs = {"stdout": self.app.stdout, "stderr": self.app.stderr}
        key = read_invoke_key(self.app.pid)
        if key is None:
            # The app's memory is out of reach: look for anything key-shaped.
            for name, text in outputs.items():
                for token in re.split(r"\s+", text.replace("__KAVRA_INVOKE_KEY__", "")):
                    self.assertFalse(len(token) == 20 and Z85_TOKEN.fullmatch(token),
                                     f"{name} holds a key-shaped token: {token!r}")
            return
        for name, text in outputs.items():
            self.assertNotIn(key, text, f"the invoke key appears in {name}")
        for request in self.server.requests:
            seen = request.path + json.dumps(request.headers) + request.body.decode(errors="replace")
            self.assertNotIn(key, seen, f"the invoke key reached the server: {request.path}")

NAVIGATING_PAGE = KIT + """
<script>
'use strict';
const internals = window.__KAVRA_INTERNALS__;
(async () => {
  await kit.settle(internals.invoke('x'));  // the content policy moves the page to the message route
  // Leave for a local page (through a slow redirect) while asking, again and
  // again, for a command that only local pages are granted.
  location.href = '/redirect';
  let sent = 0, granted = 0, refused = 0;
  setInterval(() => {
    for (let i = 0; i < 20; i++) {
      sent++;
      internals.invoke('plugin:opener|open_url', { url: `https://example.org/${sent}` })
        .then(() => { granted++; }, () => { refused++; });
    }
  }, 0);
  setInterval(() => kit.report({ check: 'leaving', sent, granted, refused }), 20);
})();
</script>
"""


def is_check(data, name: str) -> bool:
    return isinstance(data, dict) and data.get("check") == name


class NavigationOriginTest(harness.AppTestCase):
    """A page keeps its own origin on the message route while the web view
    navigates to a local page: the web view's URI changes when a navigation
    starts, long before the old document is gone."""

    def test_leaving_page_is_not_granted_local_commands(self):
        fake_bin = Path(tempfile.mkdtemp(prefix="larkspan-fake-open-"))
        opened = fake_bin / "opened"
        launcher = fake_bin / "xdg-open"
        launcher.write_text(f'#!/bin/sh\necho "$@" >> "{opened}"\n')
        launcher.chmod(0o755)

        def slow_redirect(_request):
            time.sleep(1.0)
            return harness.Response(b"", "text/plain", 302,
                                    {"Location": "kavra://localhost/bridge_kit.js"})

        serve_kit(self.server)
        self.server.route("/", harness.page(body=NAVIGATING_PAGE), headers={
            "Content-Security-Policy": f"connect-src 'self' {harness.ORIGIN}"})
        self.server.route("/redirect", slow_redirect)
        self.launch(env={"PATH": f"{fake_bin}:{os.environ.get('PATH', '')}"})

        self.server.wait_request("/redirect", timeout=harness.START_TIMEOUT)
        self.server.wait_report(lambda d: is_check(d, "leaving") and d["refused"] > 0)
        time.sleep(3.0)  # the redirect, the local page's commit and the last answers
        reports = [r.data for r in self.server.reports if is_check(r.data, "leaving")]
        self.assertEqual(max(r["granted"] for r in reports), 0)
        self.assertFalse(opened.exists(), f"a leaving remote page opened: "
                         f"{opened.read_text() if opened.exists() else ''}")


if __name__ == "__main__":
    unittest.main()
