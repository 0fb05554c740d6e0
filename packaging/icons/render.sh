#!/usr/bin/env bash
# Renders the PNG icons from the SVG (needs rsvg-convert from librsvg2-bin).
# Run after changing the SVG and commit the PNGs with it.
set -euo pipefail
cd "$(dirname "$0")"
name=io.github.kavrun.Kavrun
for size in 16 22 24 32 48 64 128 256; do
    rsvg-convert --width "$size" --height "$size" "$name.svg" --output "$name-$size.png"
done
