#!/usr/bin/env bash
# Renders icons/dalvex.svg to the PNG sizes of the hicolor icon theme, into
# icons/. The PNGs are committed, so building needs no SVG renderer; run this
# again after changing the SVG. Needs rsvg-convert (Debian: librsvg2-bin).
set -euo pipefail
cd "$(dirname "$0")/icons"
for size in 16 22 24 32 48 64 128 256; do
  rsvg-convert --width "$size" --height "$size" --output "dalvex-${size}.png" dalvex.svg
done
