#!/usr/bin/env bash
# Retakes docs/stationwindow.png from a real run of the station window against
# eight simulated boards on an Xvfb display of 1920 x 1080, and
# docs/stationwindow-1366.png with sixteen on one of 1366 x 768.
#   bash scripts/grab-station.sh [BUILD_DIR]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
cmake --build "$build" --target grabstation
grab() {
    env -u WAYLAND_DISPLAY QT_QPA_PLATFORM=xcb QT_QPA_PLATFORMTHEME= XDG_CONFIG_HOME="$(mktemp -d)" \
        xvfb-run -a -s "-screen 0 $1x24" "$build/bin/grabstation" "$root/docs/$2" "$3"
    echo "docs/$2"
}
grab 1920x1080 stationwindow.png 8
grab 1366x768 stationwindow-1366.png 16
