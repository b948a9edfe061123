#!/usr/bin/env bash
# Sets everything up, builds, and runs every test: first as built in build/, then once
# more built with the address and undefined-behaviour sanitizers in build-asan/.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
(cd build && ctest --output-on-failure -j"$(nproc)")

# Any sanitizer finding ends the program that made it, so the test fails (the build
# turns recovery off, see cmake/Sanitizers.cmake). Leak checking stays on: the suite
# has none, and a new one is a fault of ours like any other.
cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKELVRA_SANITIZE=address,undefined
cmake --build build-asan -j"$(nproc)"
export ASAN_OPTIONS=halt_on_error=1:detect_leaks=1
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
(cd build-asan && ctest --output-on-failure -j"$(nproc)")
