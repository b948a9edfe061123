#!/usr/bin/env bash
# Builds blink.hex from blink.c with SDCC (Debian package sdcc), for the
# smallest KX part: the linker refuses code beyond its 8 KB.
#   bash docs/examples/build.sh [OUT.hex]     (default: blink.hex beside this script)
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
out="$(realpath -m "${1:-$here/blink.hex}")"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cd "$work"
sdcc -mmcs51 --code-size 8192 "$here/blink.c"
packihx blink.ihx > "$out"
