#!/usr/bin/env bash
# Draws the application icon with ImageMagick and writes the package sizes.
# The PNGs are committed; run this only to change the artwork.
set -euo pipefail
cd "$(dirname "$0")/icons"
size=512
convert -size ${size}x${size} xc:none \
  -fill '#3b5bdb' -draw "roundrectangle 16,16 496,496 96,96" \
  -fill white -draw "roundrectangle 96,112 416,352 64,64" \
  -fill white -draw "polygon 150,340 150,430 250,340" \
  -fill '#3b5bdb' -draw "roundrectangle 150,176 362,200 12,12" \
  -fill '#3b5bdb' -draw "roundrectangle 150,222 362,246 12,12" \
  -fill '#3b5bdb' -draw "roundrectangle 150,268 300,292 12,12" \
  -strip PNG32:icon.png
for s in 32 128; do convert icon.png -resize ${s}x${s} -strip PNG32:${s}x${s}.png; done
convert icon.png -resize 256x256 -strip PNG32:128x128@2x.png
convert icon.png -define icon:auto-resize=256,128,64,48,32,16 icon.ico
