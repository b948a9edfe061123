#!/usr/bin/env bash
# Sets everything up, builds, and starts Kelvra against the simulated part.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
exec build/bin/kelvra-cli --sim info
