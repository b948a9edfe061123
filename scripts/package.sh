#!/usr/bin/env bash
# Builds the Debian package: sets up and builds as setup.sh does, then CPack installs the
# programs under /usr (stripped), finds their dependencies with dpkg-shlibdeps and writes
# build/kelvra_VERSION_ARCH.deb.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cd build
cpack -G DEB
deb=$(ls -t kelvra_*.deb | head -n 1)
echo "Built build/$deb; install it with: sudo apt install ./build/$deb"
