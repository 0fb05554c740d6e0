#!/usr/bin/python3
"""Writes what the screen shows of a top-level X window, with the window
manager's frame, as a PNG: grab_window.py WINDOW_ID OUTPUT.png"""
import struct
import sys
import zlib

from Xlib import X, display


def write_png(path, width, height, rows):
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

    raw = b"".join(b"\x00" + row for row in rows)  # no filter on any row
    with open(path, "wb") as out:
        out.write(b"\x89PNG\r\n\x1a\n")
        out.write(chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)))
        out.write(chunk(b"IDAT", zlib.compress(raw, 9)))
        out.write(chunk(b"IEND", b""))


screen = display.Display()
root = screen.screen().root
window = screen.create_resource_object("window", int(sys.argv[1]))
size = window.get_geometry()
origin = root.translate_coords(window, 0, 0)
extents = window.get_full_property(screen.intern_atom("_NET_FRAME_EXTENTS"), X.AnyPropertyType)
left, right, top, bottom = extents.value if extents else (0, 0, 0, 0)
x, y = origin.x - left, origin.y - top
width, height = size.width + left + right, size.height + top + bottom
image = root.get_image(x, y, width, height, X.ZPixmap, 0xFFFFFFFF)
# 24-bit depth comes as 32 bits a pixel, blue first.
pixels = image.data
stride = width * 4
rows = []
for row in range(height):
    line = pixels[row * stride:(row + 1) * stride]
    rgb = bytearray(width * 3)
    rgb[0::3] = line[2::4]
    rgb[1::3] = line[1::4]
    rgb[2::3] = line[0::4]
    rows.append(bytes(rgb))
write_png(sys.argv[2], width, height, rows)
