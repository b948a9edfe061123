#!/usr/bin/env bash
# Installs what Kelvra needs to build and test on Debian 12, then builds it in build/.
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(
  build-essential cmake
  qt6-base-dev qt6-serialport-dev libgl-dev
  fonts-liberation          # Arial and Courier New stand-ins for the window layout
  srecord python3-intelhex  # independent Intel HEX tools the file tests cross-check against
  xvfb xauth                # a display for the desktop program on a machine without one
  desktop-file-utils appstream man-db groff-base  # the install test's validators and man
  zsh fish                  # the shells whose completions the install test tries
  dpkg-dev lintian          # dpkg-shlibdeps for the Debian package's dependencies, and its checks
  ser2net                   # the serial server the network port tests program through
  sdcc                      # the 8051 compiler the sample image in docs/examples/ is built with
  python3-jsonschema        # an independent validator for the --json results and their schema
  nftables                  # the packet loss of the network loss test, in its own namespace
  libpq-dev postgresql      # the line of stations' client library, and the server its tests start
)
missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' || missing+=("$package")
done
if [ "${#missing[@]}" -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update
  apt-get install -y --no-install-recommends "${missing[@]}"
fi

cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j"$(nproc)"
