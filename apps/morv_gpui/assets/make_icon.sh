#!/usr/bin/env bash
# Draws Morv's application icon (1024x1024 RGBA PNG): three agent lanes on a
# dark rounded tile. Run again only to change the artwork; the PNG is kept in
# the repository and embedded into the program at build time.
set -euo pipefail
out=${1:-$(dirname "$0")/morv-icon.png}
/usr/bin/convert -size 1024x1024 xc:none \
  -fill '#0B0D10' -stroke '#2A2F36' -strokewidth 12 -draw 'roundrectangle 40,40 984,984 200,200' \
  -stroke none \
  -fill '#72B7F2' -draw 'roundrectangle 232,250 352,774 60,60' \
  -fill '#74C6A2' -draw 'roundrectangle 452,330 572,774 60,60' \
  -fill '#D97757' -draw 'roundrectangle 672,410 792,774 60,60' \
  -fill '#D8DDE5' -draw 'circle 292,190 292,140' -draw 'circle 512,270 512,220' -draw 'circle 732,350 732,300' \
  -define png:color-type=6 "PNG32:$out"
