#!/bin/bash
# The real window's pictures at 96, 120, 144 and 192 DPI: at 96 every pixel is as in the
# committed screenshots; at each scale the window is the scale times 721 x 450 within a
# pixel, and its artwork and text are clearly sharper than the 96 DPI picture stretched.
#   screenshots_test.sh BUILD_DIR
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
build="$1"
out="$build/screenshots-test"
rm -rf "$out" && mkdir -p "$out"
VELK_SCREENSHOT_BUILD="$build" VELK_SCREENSHOT_OUT="$out" bash "$here/scripts/screenshots.sh"

status=0
for shot in "$out"/*-96.png; do
  /usr/bin/python3 "$here/tools/sharpness.py" same "$here/docs/screenshots/$(basename "$shot")" "$shot" || status=1
done
for dpi in 96 120 144 192; do
  for shot in "$out"/*-"$dpi".png; do
    read -r width height < <(/usr/bin/python3 -c 'import sys; from PIL import Image; print(*Image.open(sys.argv[1]).size)' "$shot")
    want_width=$(( (721 * dpi + 48) / 96 )); want_height=$(( (450 * dpi + 48) / 96 ))
    if (( width < want_width - 1 || width > want_width + 1 || height < want_height - 1 || height > want_height + 1 )); then
      echo "FAIL $(basename "$shot"): ${width}x${height}, not ${want_width}x${want_height} within a pixel"; status=1
    fi
  done
done
/usr/bin/python3 "$here/tools/sharpness.py" check "$out" || status=1
exit "$status"
