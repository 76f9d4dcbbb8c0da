"""Takes docs/screenshot.png: the end-to-end build showing a placeholder page.

Usage: tests/e2e/run-under-xvfb python3 tests/e2e/make_screenshot.py [OUTPUT]
"""

import sys
import time
from pathlib import Path

import harness

PLACEHOLDER = harness.page("addEventListener('load', () => report({kind: 'loaded'}));", body="""
<style>
  body { margin: 0; font-family: sans-serif; background: #f6f4fb; color: #2b2340; }
  header { padding: 20px 32px; background: #5b3fa3; color: white; font-size: 22px; }
  main { padding: 32px; max-width: 760px; }
  .card { background: white; border-radius: 8px; padding: 20px 24px; margin-bottom: 16px;
          box-shadow: 0 1px 3px rgba(0,0,0,.12); }
</style>
<header>Larkspan</header>
<main>
  <div class="card"><h2>The service's pages appear here</h2>
  <p>This window loads the Larkspan start page; the screenshot shows a stand-in page
  served from the test harness.</p></div>
  <div class="card"><p>Window content area: <span id="size"></span></p></div>
</main>
<script>document.getElementById("size").textContent = innerWidth + " × " + innerHeight;</script>
""")


def main() -> None:
    output = Path(sys.argv[1]) if len(sys.argv) > 1 else harness.SOURCE_DIR / "docs/screenshot.png"
    server = harness.server()
    server.route("/", PLACEHOLDER)
    with harness.App() as app:
        server.wait_report(lambda d: d == {"kind": "loaded"})
        window = app.window()
        time.sleep(1)  # let the first frame reach the screen
        output.parent.mkdir(parents=True, exist_ok=True)
        window.screenshot(output, with_frame=True)
    print(output)


if __name__ == "__main__":
    main()
