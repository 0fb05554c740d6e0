#!/usr/bin/env bash
# The AppStream screenshot's script still makes the screenshot that the
# metainfo describes: the real window with its frame, of the kept picture's
# size, showing something (not a blank or black grab).
# Usage: screenshot_test.sh PROGRAM SOURCE_FOLDER
set -euo pipefail
program=$1
source=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$source/packaging/screenshots/make.sh" "$program" "$work/shot.png"
kept=$(file -b "$source/packaging/screenshots/main-window.png" | grep -o '[0-9]* x [0-9]*')
made=$(file -b "$work/shot.png" | grep -o '[0-9]* x [0-9]*')
[ "$made" = "$kept" ] || { echo "FAULT: the new screenshot is $made, the kept one $kept" >&2; exit 1; }
/usr/bin/python3 - "$work/shot.png" <<'PY'
import struct, sys, zlib
data = open(sys.argv[1], "rb").read()
width, height = struct.unpack(">II", data[16:24])
at, idat = 8, b""
while at < len(data):
    length, kind = struct.unpack(">I4s", data[at:at + 8])
    if kind == b"IDAT":
        idat += data[at + 8:at + 8 + length]
    at += 12 + length
raw = zlib.decompress(idat)
stride = 1 + 3 * width
colours = {raw[row * stride + 1 + 3 * x:row * stride + 4 + 3 * x]
           for row in range(height) for x in range(width)}
# A window with text, buttons and a frame has hundreds of shades.
if len(colours) < 50:
    sys.exit(f"FAULT: the screenshot has only {len(colours)} colours")
print(f"screenshot {width} x {height}, {len(colours)} colours")
PY
