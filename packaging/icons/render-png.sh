#!/usr/bin/env bash
# Renders the 256 x 256 PNG icon from the SVG; run after changing the SVG and commit both.
# Needs rsvg-convert (Debian package librsvg2-bin).
set -euo pipefail
cd "$(dirname "$0")"
rsvg-convert --width 256 --height 256 kelvra.svg --output kelvra-256.png
