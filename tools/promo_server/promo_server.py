#!/usr/bin/env python3
"""A small promotion server for Lullaby Lane, on 127.0.0.1 only.

    python3 tools/promo_server/promo_server.py [--port 8321] [--folder DIR] [--fault WHAT=KIND ...]
    build/lullaby --promo-base http://127.0.0.1:8321 --site-base http://127.0.0.1:8321

It serves what the game fetches from the maker's promotion server:

    /velkoro_extra/universal/start_universal_portrait.txt   the main configuration  (FOLDER/start_universal_portrait.txt)
    /velkoro_extra/universal/back_exit.xml                  the exit configuration  (FOLDER/back_exit.xml)
    /velkoro_extra/pictures/NAME.png                        FOLDER/NAME.png, or for adImage.png (560 x 400),
                                                            newImage.png (300 x 300, four tiles) and
                                                            exitImage.png (400 x 400, four tiles) a picture
                                                            drawn here when the folder has none
    /privacy/                                               a short privacy page (for --site-base)

In the two configuration files "{base}" becomes this server's own address, and one line break at the very
end is dropped (editors add one; the game takes the text as it is). The sample folder beside this script
shows the promotion picture (switch 1 on, switch 2 off), the new-apps tiles and the full exit dialog.

Faults, for trying the game's fallbacks (WHAT: main, exit, ad, new, exitpic; KIND below), for example
--fault main=404 --fault exitpic=notpng:

    404       answer 404 Not Found
    hang      accept the request and never answer
    cut       announce a long body, send a little of it, close the connection
    oversize  a body far larger than the game takes (2 MiB text, 9 MiB picture)
    notpng    a picture that is not a PNG (the bytes of a text)

--port 0 takes a free port. The first line on standard output is always
"promo_server: serving http://127.0.0.1:PORT", so scripts can read the address.
"""
import argparse
import http.server
import os
import struct
import sys
import threading
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
CONFIG_PATHS = {
    "/velkoro_extra/universal/start_universal_portrait.txt": ("main", "start_universal_portrait.txt"),
    "/velkoro_extra/universal/back_exit.xml": ("exit", "back_exit.xml"),
}
PICTURE_PREFIX = "/velkoro_extra/pictures/"
PICTURE_FAULT_NAMES = {"adImage.png": "ad", "newImage.png": "new", "exitImage.png": "exitpic"}
FAULT_TARGETS = ("main", "exit", "ad", "new", "exitpic")
FAULT_KINDS = ("404", "hang", "cut", "oversize", "notpng")
PRIVACY_PAGE = (b"<!doctype html><title>Privacy</title><h1>Privacy policy</h1>"
                b"<p>This sample page stands in for the maker's privacy policy.</p>\n")


# --- pictures drawn here: flat colours, a frame and n dots on tile n, so each tile is easy to tell apart

def png(width, height, pixel):
    """PNG bytes of an RGBA picture; pixel(x, y) gives (r, g, b, a)."""
    rows = bytearray()
    for y in range(height):
        rows.append(0)
        for x in range(width):
            rows.extend(pixel(x, y))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(bytes(rows), 6))
            + chunk(b"IEND", b""))


def dots_at(count, side, height):
    spacing = 0.2
    first = 0.5 - spacing * (count - 1) / 2
    return [((first + spacing * i) * side, height * side) for i in range(count)]


def tiled_picture(side, palette, dots_height=0.5):
    """Four side x side tiles in two rows; tile n (0 top left, 1 top right, 2, 3 below) carries n + 1 dots,
    dots_height down from its top edge (as a fraction of the side)."""
    radius = side / 12
    dots = [dots_at(n + 1, side, dots_height) for n in range(4)]

    def pixel(x, y):
        tile = (y // side) * 2 + x // side
        lx, ly = x % side, y % side
        if min(lx, ly, side - 1 - lx, side - 1 - ly) < side / 25:
            return (255, 255, 255, 255)
        for cx, cy in dots[tile]:
            if (lx - cx) ** 2 + (ly - cy) ** 2 <= radius * radius:
                return (255, 255, 255, 255)
        r, g, b = palette[tile]
        shade = 1.0 - 0.25 * ly / side
        return (int(r * shade), int(g * shade), int(b * shade), 255)

    return png(2 * side, 2 * side, pixel)


def promotion_picture():
    width, height = 560, 400

    def pixel(x, y):
        if min(x, y, width - 1 - x, height - 1 - y) < 10:
            return (255, 180, 0, 255)
        if (x - 280) ** 2 + (y - 170) ** 2 <= 90 ** 2:
            return (255, 236, 120, 255)
        if y > 300:
            return (90, 180, 90, 255)
        return (120 + x * 100 // width, 170, 235, 255)

    return png(width, height, pixel)


DRAWN = {
    "adImage.png": promotion_picture,
    # The game lays its "new apps" label over the upper half of a tile.
    "newImage.png": lambda: tiled_picture(150, [(230, 80, 80), (80, 160, 230), (90, 190, 110), (240, 170, 40)], 0.72),
    "exitImage.png": lambda: tiled_picture(200, [(155, 89, 182), (52, 73, 94), (26, 188, 156), (231, 76, 60)]),
}


class PromotionServer(http.server.ThreadingHTTPServer):
    daemon_threads = True

    def __init__(self, port, folder, faults):
        super().__init__(("127.0.0.1", port), Handler)
        self.folder = folder
        self.faults = faults
        self.stopping = threading.Event()
        self.drawn = {}
        self.drawn_lock = threading.Lock()

    def base(self):
        return f"http://127.0.0.1:{self.server_address[1]}"

    def picture(self, name):
        path = os.path.join(self.folder, name)
        if os.path.isfile(path):
            with open(path, "rb") as f:
                return f.read()
        if name not in DRAWN:
            return None
        with self.drawn_lock:
            if name not in self.drawn:
                self.drawn[name] = DRAWN[name]()
            return self.drawn[name]


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    server_version = "promo_server"

    def log_message(self, format, *args):  # noqa: A002 (the base class's name)
        sys.stderr.write("promo_server: %s\n" % (format % args))

    def do_GET(self):
        path = self.path.split("?", 1)[0]
        if path in CONFIG_PATHS:
            what, file_name = CONFIG_PATHS[path]
            try:
                with open(os.path.join(self.server.folder, file_name), encoding="utf-8") as f:
                    text = f.read()
            except OSError:
                return self.answer(404, b"no such file in the folder\n", "text/plain")
            if text.endswith("\n"):
                text = text[:-1].rstrip("\r")
            body = text.replace("{base}", self.server.base()).encode("utf-8")
            return self.answer(200, body, "text/plain; charset=utf-8", self.server.faults.get(what))
        if path.startswith(PICTURE_PREFIX):
            name = path[len(PICTURE_PREFIX):]
            body = self.server.picture(name) if "/" not in name else None
            if body is None:
                return self.answer(404, b"no such picture\n", "text/plain")
            return self.answer(200, body, "image/png", self.server.faults.get(PICTURE_FAULT_NAMES.get(name, "")))
        if path in ("/privacy", "/privacy/"):
            return self.answer(200, PRIVACY_PAGE, "text/html; charset=utf-8")
        return self.answer(404, b"not here\n", "text/plain")

    def answer(self, status, body, content_type, fault=None):
        if fault == "hang":
            self.server.stopping.wait(600)
            self.close_connection = True
            return
        if fault == "404":
            status, body, content_type = 404, b"not found (fault switch)\n", "text/plain"
        elif fault == "oversize":
            body = body + b" " * ((9 << 20) if content_type == "image/png" else (2 << 20))
        elif fault == "notpng":
            body = b"this is no picture, only a few words of text\n"
        self.send_response(status)
        self.send_header("Content-Type", content_type)
        if fault == "cut":
            self.send_header("Content-Length", str(len(body) + 100000))
            self.send_header("Connection", "close")
            self.end_headers()
            self.wfile.write(body[: max(1, len(body) // 2)])
            self.wfile.flush()
            self.close_connection = True
            return
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)


def parse_faults(items):
    faults = {}
    for item in items:
        what, _, kind = item.partition("=")
        if what not in FAULT_TARGETS or kind not in FAULT_KINDS:
            raise SystemExit(f"promo_server: --fault wants WHAT=KIND with WHAT in {', '.join(FAULT_TARGETS)} "
                             f"and KIND in {', '.join(FAULT_KINDS)}, not '{item}'")
        faults[what] = kind
    return faults


def main():
    parser = argparse.ArgumentParser(description="A promotion server for Lullaby Lane on 127.0.0.1.")
    parser.add_argument("--port", type=int, default=8321, help="port on 127.0.0.1 (0: a free one)")
    parser.add_argument("--folder", default=os.path.join(HERE, "sample"), help="folder of the files served")
    parser.add_argument("--fault", action="append", default=[], metavar="WHAT=KIND", help="a fault to serve")
    options = parser.parse_args()
    if not os.path.isdir(options.folder):
        raise SystemExit(f"promo_server: no folder {options.folder}")
    server = PromotionServer(options.port, os.path.abspath(options.folder), parse_faults(options.fault))
    for name in DRAWN:  # drawn before the first request, so no answer waits for a drawing
        server.picture(name)
    print(f"promo_server: serving {server.base()}", flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass
    finally:
        server.stopping.set()
        server.server_close()


if __name__ == "__main__":
    main()
