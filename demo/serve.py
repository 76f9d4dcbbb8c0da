#!/usr/bin/env python3
"""Stand-in for the Larkspan service: serves demo/site/ on the loopback interface.

The demo build of the application (larkspan-demo) loads http://127.0.0.1:8700/,
so the shell can be shown on a machine without the service or any network.

Usage: demo/serve.py [--port PORT]
"""

import argparse
import functools
import http.server
import sys
from pathlib import Path

SITE = Path(__file__).resolve().parent / "site"
HOST = "127.0.0.1"  # loopback only: nothing outside the machine can reach it


class SiteHandler(http.server.SimpleHTTPRequestHandler):
    # Always the files on disk, so an edited page shows on reload.
    def end_headers(self):
        self.send_header("Cache-Control", "no-store")
        super().end_headers()

    def log_message(self, format, *args):
        sys.stderr.write(f"serve: {format % args}\n")


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--port", type=int, default=8700)
    options = parser.parse_args()

    handler = functools.partial(SiteHandler, directory=str(SITE))
    try:
        server = http.server.ThreadingHTTPServer((HOST, options.port), handler)
    except OSError as error:
        print(f"serve: cannot listen on {HOST}:{options.port}: {error.strerror}", file=sys.stderr)
        return 1
    print(f"serve: http://{HOST}:{options.port}/ from {SITE}", file=sys.stderr, flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass
    finally:
        server.server_close()
    return 0


if __name__ == "__main__":
    sys.exit(main())
