#!/usr/bin/env bash
# Retakes docs/stationwindow.png from a real run of the station window against
# eight simulated boards, on an Xvfb display of 1920 x 1080.
#   bash scripts/grab-station.sh [BUILD_DIR]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
cmake --build "$build" --target grabstation
env -u WAYLAND_DISPLAY QT_QPA_PLATFORM=xcb QT_QPA_PLATFORMTHEME= XDG_CONFIG_HOME="$(mktemp -d)" \
    xvfb-run -a -s "-screen 0 1920x1080x24" "$build/bin/grabstation" "$root/docs/stationwindow.png"
echo "docs/stationwindow.png"
