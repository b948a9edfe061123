#!/usr/bin/env bash
# Builds the Debian package: installs what is missing as setup.sh does, builds the
# programs with Debian's build flags (dpkg-buildflags, with every hardening feature)
# in build-deb/, then CPack installs them under /usr, strips them as dh_strip does,
# finds their dependencies with dpkg-shlibdeps and writes build-deb/kelvra_VERSION_ARCH.deb.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
flags() { dpkg-buildflags --get "$1"; }
# CMake has no CPPFLAGS: the preprocessor's flags (_FORTIFY_SOURCE) go with the compiler's.
cmake -S . -B build-deb -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKELVRA_BUILD_TESTS=OFF \
  -DCMAKE_CXX_FLAGS="$(flags CPPFLAGS) $(flags CXXFLAGS)" \
  -DCMAKE_EXE_LINKER_FLAGS="$(flags LDFLAGS)"
cmake --build build-deb -j"$(nproc)"
cd build-deb
cpack -G DEB
deb=$(ls -t kelvra_*.deb | head -n 1)
echo "Built build-deb/$deb; install it with: sudo apt install ./build-deb/$deb"
