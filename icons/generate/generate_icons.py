#!/usr/bin/env python3
"""Draws the application icon and writes every file made from it.

The artwork: a violet square with a diagonal gradient, rounded corners whose
outside is a lighter violet, and a white "LS" monogram in the middle. Every
pixel is fully opaque. Shapes are signed-distance fields measured in pixels,
so each size is drawn directly with one pixel of anti-aliasing.

Outputs, relative to the icons/ directory:
  default_icon_data.cpp  the 32 x 32 RGBA window icon compiled into the program
  32x32.png, 128x128.png, 128x128@2x.png (256 x 256)
  icon.icns              PNG entries icp4 (16), icp5 (32), ic07 (128), ic08 (256)
  icon.ico               PNG entries of 16, 32, 48 and 256 pixels

Run from anywhere: python3 icons/generate/generate_icons.py
Only the standard library is used, and the output is byte-for-byte repeatable.
"""

import math
import pathlib
import struct
import zlib

ICONS_DIR = pathlib.Path(__file__).resolve().parent.parent

GRADIENT_LIGHT = (0x70, 0x58, 0xAF)  # top left
GRADIENT_DARK = (0x33, 0x11, 0x8F)  # bottom right
CORNER = (0x57, 0x38, 0xA7)  # outside the rounded square
WHITE = (0xFF, 0xFF, 0xFF)

CORNER_RADIUS = 0.22  # of the side
STROKE = 0.085  # monogram stroke width, of the side
GLYPH_TOP, GLYPH_BOTTOM = 0.25, 0.75
L_LEFT, L_RIGHT = 0.25, 0.45
S_LEFT, S_RIGHT = 0.51, 0.75


def mix(a, b, t):
    return tuple(x + (y - x) * t for x, y in zip(a, b))


def clamp01(value):
    return 0.0 if value < 0.0 else 1.0 if value > 1.0 else value


def rounded_square_distance(x, y, size):
    """Signed distance from the edge of the rounded square filling the image."""
    half = size / 2.0
    radius = CORNER_RADIUS * size
    qx = abs(x - half) - (half - radius)
    qy = abs(y - half) - (half - radius)
    outside = math.hypot(max(qx, 0.0), max(qy, 0.0))
    return outside + min(max(qx, qy), 0.0) - radius


def box_distance(x, y, box):
    left, top, right, bottom = box
    cx, cy = (left + right) / 2.0, (top + bottom) / 2.0
    qx = abs(x - cx) - (right - left) / 2.0
    qy = abs(y - cy) - (bottom - top) / 2.0
    return math.hypot(max(qx, 0.0), max(qy, 0.0)) + min(max(qx, qy), 0.0)


def segment_distance(x, y, a, b):
    ax, ay = a
    bx, by = b
    dx, dy = bx - ax, by - ay
    t = clamp01(((x - ax) * dx + (y - ay) * dy) / (dx * dx + dy * dy))
    return math.hypot(x - ax - t * dx, y - ay - t * dy)


def ellipse_arc(cx, cy, rx, ry, start_degrees, end_degrees, steps=40):
    points = []
    for i in range(steps + 1):
        angle = math.radians(start_degrees + (end_degrees - start_degrees) * i / steps)
        points.append((cx + rx * math.cos(angle), cy + ry * math.sin(angle)))
    return points


class Monogram:
    """The "LS" letters at one pixel size: boxes for the L, a stroked path for the S."""

    def __init__(self, size):
        stroke = STROKE * size
        top, bottom = GLYPH_TOP * size, GLYPH_BOTTOM * size
        self.half_stroke = stroke / 2.0
        left, right = L_LEFT * size, L_RIGHT * size
        self.boxes = [
            (left, top, left + stroke, bottom),
            (left, bottom - stroke, right, bottom),
        ]
        # The S: two stacked elliptical loops drawn along the stroke's centre
        # line. Angles grow clockwise because y points down.
        rx = (S_RIGHT - S_LEFT) * size / 2.0 - self.half_stroke
        ry = ((bottom - top) - stroke) / 4.0
        cx = (S_LEFT + S_RIGHT) * size / 2.0
        upper_cy = top + self.half_stroke + ry
        lower_cy = upper_cy + 2.0 * ry
        path = ellipse_arc(cx, upper_cy, rx, ry, -25.0, -270.0)
        path += ellipse_arc(cx, lower_cy, rx, ry, -90.0, 155.0)[1:]
        self.segments = list(zip(path, path[1:]))
        margin = stroke + 2.0
        self.bounds = (left - margin, top - margin, S_RIGHT * size + margin, bottom + margin)

    def distance(self, x, y):
        left, top, right, bottom = self.bounds
        if not (left <= x <= right and top <= y <= bottom):
            return math.inf
        best = min(box_distance(x, y, box) for box in self.boxes)
        for a, b in self.segments:
            best = min(best, segment_distance(x, y, a, b) - self.half_stroke)
        return best


def render(size):
    """The artwork as RGBA bytes, rows from the top, every alpha 255."""
    monogram = Monogram(size)
    pixels = bytearray()
    for row in range(size):
        for column in range(size):
            x, y = column + 0.5, row + 0.5
            t = (x + y) / (2.0 * size)
            inside = clamp01(0.5 - rounded_square_distance(x, y, size))
            colour = mix(CORNER, mix(GRADIENT_LIGHT, GRADIENT_DARK, t), inside)
            ink = clamp01(0.5 - monogram.distance(x, y))
            colour = mix(colour, WHITE, ink)
            pixels += bytes(int(round(channel)) for channel in colour)
            pixels.append(255)
    return bytes(pixels)


def png(size, rgba):
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

    stride = size * 4
    raw = b"".join(b"\x00" + rgba[row * stride:(row + 1) * stride] for row in range(size))
    header = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)  # 8-bit RGBA
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) +
            chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def icns(entries):
    """entries: (four-character type, PNG bytes) in order."""
    body = b"".join(kind + struct.pack(">I", len(data) + 8) + data for kind, data in entries)
    return b"icns" + struct.pack(">I", len(body) + 8) + body


def ico(entries):
    """entries: (size, PNG bytes) in order; 256 is stored as 0 in the directory."""
    offset = 6 + 16 * len(entries)
    directory = struct.pack("<HHH", 0, 1, len(entries))
    images = b""
    for size, data in entries:
        side = 0 if size >= 256 else size
        directory += struct.pack("<BBBBHHII", side, side, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
        images += data
    return directory + images


def window_icon_source(rgba):
    lines = []
    for start in range(0, len(rgba), 16):
        lines.append("    " + ", ".join(f"0x{byte:02x}" for byte in rgba[start:start + 16]) + ",")
    table = "\n".join(lines)
    return f"""// Generated by icons/generate/generate_icons.py; do not edit.
#include <array>
#include <cstdint>

#include "icons/icon_image.hpp"

namespace larkspan::icons {{

namespace {{

// 32 x 32 RGBA pixels, rows from the top: the "LS" monogram on the violet square.
// clang-format off
constexpr std::array<std::uint8_t, {len(rgba)}> default_icon_rgba = {{
{table}
}};
// clang-format on

}}  // namespace

IconImage default_window_icon() {{
    IconImage icon;
    icon.borrowed = default_icon_rgba;
    icon.width = 32;
    icon.height = 32;
    return icon;
}}

}}  // namespace larkspan::icons
"""


def main():
    sizes = (16, 32, 48, 128, 256)
    rgba = {size: render(size) for size in sizes}
    pngs = {size: png(size, rgba[size]) for size in sizes}
    outputs = {
        "default_icon_data.cpp": window_icon_source(rgba[32]).encode(),
        "32x32.png": pngs[32],
        "128x128.png": pngs[128],
        "128x128@2x.png": pngs[256],
        "icon.icns": icns([(b"icp4", pngs[16]), (b"icp5", pngs[32]),
                           (b"ic07", pngs[128]), (b"ic08", pngs[256])]),
        "icon.ico": ico([(size, pngs[size]) for size in (16, 32, 48, 256)]),
    }
    for name, data in outputs.items():
        (ICONS_DIR / name).write_bytes(data)
        print(f"wrote icons/{name} ({len(data)} bytes)")


if __name__ == "__main__":
    main()
