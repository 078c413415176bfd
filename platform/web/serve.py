#!/usr/bin/env python3
"""Serves the built page on the loopback address, sending the gzipped copies the build made.

    serve.py [--port 8000] [--host 127.0.0.1] SITE_DIR     serve
    serve.py --compress SITE_DIR                           write FILE.gz beside every file

Only files inside SITE_DIR are served; every answer says to revalidate, so a rebuilt page is
picked up by a reload.
"""
import argparse
import gzip
import http.server
import os
import pathlib
import sys
import urllib.parse

TYPES = {
    ".html": "text/html; charset=utf-8",
    ".js": "text/javascript; charset=utf-8",
    ".wasm": "application/wasm",
    ".data": "application/octet-stream",
}
COMPRESSED = (".html", ".js", ".wasm", ".data")


def compress(site: pathlib.Path) -> None:
    for path in sorted(site.iterdir()):
        if path.is_file() and path.suffix in COMPRESSED:
            data = path.read_bytes()
            out = path.with_name(path.name + ".gz")
            tmp = out.with_name(out.name + ".tmp")
            tmp.write_bytes(gzip.compress(data, compresslevel=9, mtime=0))
            os.replace(tmp, out)


def handler_for(site: pathlib.Path):
    class Handler(http.server.BaseHTTPRequestHandler):
        protocol_version = "HTTP/1.1"

        def log_message(self, fmt, *args):  # quiet: the page's console is the log
            pass

        def do_HEAD(self):
            self.answer(head=True)

        def do_GET(self):
            self.answer(head=False)

        def answer(self, head: bool):
            path = urllib.parse.urlsplit(self.path).path
            if path.endswith("/"):
                path += "index.html"
            target = (site / path.lstrip("/")).resolve()
            if site not in target.parents or not target.is_file() or target.suffix == ".gz":
                self.send_error(404)
                return
            body_path = target
            encoding = None
            gz = target.with_name(target.name + ".gz")
            accepts = self.headers.get("Accept-Encoding", "")
            if "gzip" in accepts and gz.is_file() and gz.stat().st_mtime >= target.stat().st_mtime:
                body_path, encoding = gz, "gzip"
            body = body_path.read_bytes()
            self.send_response(200)
            self.send_header("Content-Type", TYPES.get(target.suffix, "application/octet-stream"))
            self.send_header("Content-Length", str(len(body)))
            self.send_header("Cache-Control", "no-cache")
            self.send_header("Vary", "Accept-Encoding")
            if encoding:
                self.send_header("Content-Encoding", encoding)
            self.end_headers()
            if not head:
                self.wfile.write(body)

    return Handler


def main() -> int:
    ap = argparse.ArgumentParser()
    ap.add_argument("site", type=pathlib.Path)
    ap.add_argument("--port", type=int, default=8000)
    ap.add_argument("--host", default="127.0.0.1")
    ap.add_argument("--compress", action="store_true")
    args = ap.parse_args()
    site = args.site.resolve()
    if not (site / "index.html").is_file():
        print(f"serve: no page in {site} (build it with bash scripts/web.sh)", file=sys.stderr)
        return 1
    if args.compress:
        compress(site)
        return 0
    server = http.server.ThreadingHTTPServer((args.host, args.port), handler_for(site))
    print(f"serving the game on http://{args.host}:{server.server_address[1]}/", flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass
    return 0


if __name__ == "__main__":
    sys.exit(main())
