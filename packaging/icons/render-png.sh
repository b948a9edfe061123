#!/usr/bin/env bash
# Renders the 256 x 256 PNG icons from the SVGs; run after changing an SVG and commit both.
# Needs rsvg-convert (Debian package librsvg2-bin).
set -euo pipefail
cd "$(dirname "$0")"
for icon in kelvra kelvra-station; do
    rsvg-convert --width 256 --height 256 "$icon.svg" --output "$icon-256.png"
done
