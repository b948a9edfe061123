#!/usr/bin/env bash
# Sets everything up, builds, and starts Kelvra against the simulated part:
# Com1 is a built-in KX part, so every button works without hardware.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display found: showing the simulated part with the command-line programmer instead."
  exec build/bin/kelvra-cli --sim info
fi
exec build/bin/kelvra --simulate "$@"
