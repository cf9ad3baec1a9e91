#!/bin/bash
# Builds the windows build, shows each page in the real window under Xvfb with Wine at
# 96, 120, 144 and 192 DPI, and saves the window's pixels to docs/screenshots/ as
# SHOT-DPI.png (install-96.png, install-hover-96.png, ..., uninstall-progress-192.png).
#   scripts/screenshots.sh      the i686 product build (build/windows, configured as the
#                               tests configure it) where this machine runs 32-bit
#                               programs, else the x86_64 build (build/screenshots-x86_64)
#   VELK_SCREENSHOT_ARCH=i686|x86_64 VELK_SCREENSHOT_BUILD=dir scripts/screenshots.sh
#   VELK_SCREENSHOT_DPIS="96 144" scripts/screenshots.sh      some scales only
#   VELK_SCREENSHOT_OUT=dir scripts/screenshots.sh            elsewhere than docs/screenshots
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
arch="${VELK_SCREENSHOT_ARCH:-$("$here/scripts/test-arch.sh")}"
if [ "$arch" = i686 ]; then default_build="$here/build/windows"; else default_build="$here/build/screenshots-$arch"; fi
build="${VELK_SCREENSHOT_BUILD:-$default_build}"
prefix="$build/wineprefix-screenshots"
out="${VELK_SCREENSHOT_OUT:-$here/docs/screenshots}"
dpis="${VELK_SCREENSHOT_DPIS:-96 120 144 192}"
source "$here/scripts/wine-env.sh"

# One shot inside the running X server: start the preview, wait for the rectangle it
# writes once painted, grab the screen and cut the window out. The rectangle is the
# window's own, so a window that grows with the scale is cut out whole.
if [ "${1:-}" = --inside-x ]; then
  shift
  name="$1"; shift
  work="$(mktemp -d)"
  trap 'rm -rf "$work"' EXIT
  VELK_BINARY_DIR="$build" WINEPREFIX="$prefix" \
    "$here/scripts/wine-run.sh" "$arch" "$build/tools/page-preview/page_preview.exe" \
    --rect-file "Z:$work/rect" --seconds 30 "$@" &
  preview=$!
  for _ in $(seq 300); do [ -s "$work/rect" ] && break; sleep 0.1; done
  [ -s "$work/rect" ] || { echo "screenshots: the preview did not show its window" >&2; kill "$preview"; exit 1; }
  sleep 1.5  # hover states and layered-window composition settle
  read -r left top width height <"$work/rect"
  import -window root "$work/screen.png"
  # Without the date chunks a shot whose pixels did not change keeps its bytes.
  convert "$work/screen.png" -crop "${width}x${height}+${left}+${top}" +repage \
    -define png:exclude-chunks=date,time "$out/$name.png"
  kill "$preview" 2>/dev/null || true
  wait "$preview" 2>/dev/null || true
  echo "wrote $out/$name.png (${width}x${height} at $left,$top)"
  exit 0
fi

if [ ! -f "$build/CMakeCache.txt" ]; then
  key_text="$("$here/scripts/test-key.sh" "$build")"
  mapfile -t keys <<<"$key_text"
  cmake -S "$here" -B "$build" -G Ninja -Wno-dev -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$here/cmake/toolchain-mingw.cmake" -DVELKARION_ARCH="$arch" \
    -DVELK_PYTHON=/usr/bin/python3 "${keys[@]}" >/dev/null
fi
ninja -C "$build" -j2 page_preview
mkdir -p "$out"

# The prefix is made before X starts, so its first-run dialogs never reach a screenshot.
VELK_BINARY_DIR="$build" "$here/scripts/wine-prefix.sh" "$arch" "$prefix"

# Wine takes the DPI from the prefix's LogPixels when its server starts: set it, then end
# this prefix's server (and only this prefix's).
set_dpi() {
  WINEPREFIX="$prefix" "$(velk_wine_for "$arch")" reg add 'HKCU\Control Panel\Desktop' /v LogPixels \
    /t REG_DWORD /d "$1" /f >/dev/null 2>&1
  WINEPREFIX="$prefix" wineserver -k 2>/dev/null || true
  WINEPREFIX="$prefix" wineserver -w 2>/dev/null || true
}

# Each shot: its name and the preview's options. The screen has room for the window at 2x.
shots=(
  "install --page install"
  "install-hover --page install --hover install"
  "install-progress --page install --progress 0.62"
  "install-keyboard --page install --tabs 6"
  "uninstall --page uninstall"
  "uninstall-progress --page uninstall --progress 0.4 --hover reinstall"
)
for dpi in $dpis; do
  set_dpi "$dpi"
  for shot in "${shots[@]}"; do
    read -r -a words <<<"$shot"
    xvfb-run -a -s "-screen 0 1920x1200x24" "$here/scripts/screenshots.sh" --inside-x \
      "${words[0]}-$dpi" "${words[@]:1}"
  done
done
set_dpi 96
