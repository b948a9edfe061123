#!/usr/bin/env bash
# Fuzzes one target for a given time:  scripts/fuzz.sh TARGET SECONDS [libFuzzer options...]
# TARGET is hexfile, exchanges or partstable (see tests/fuzz/). Builds the fuzzers with clang
# and the address and undefined-behaviour sanitizers in build-fuzz/, starts from the seed
# corpus in tests/fuzz/corpus/TARGET/ and keeps the inputs it finds in build-fuzz/corpus/TARGET/.
# A finding is saved in build-fuzz/findings/TARGET/ and ends the run with a non-zero status;
# replay it with build/tests/replay_TARGET FILE (KELVRA_FUZZ_VERBOSE=1 shows an exchange's texts).
set -euo pipefail
cd "$(dirname "$0")/.."

usage="usage: scripts/fuzz.sh hexfile|exchanges|partstable SECONDS [libFuzzer options...]"
target=${1:?$usage}
seconds=${2:?$usage}
shift 2
case "$target" in
  hexfile | exchanges | partstable) ;;
  *) echo "$usage" >&2; exit 2 ;;
esac

if [ ! -f build-fuzz/CMakeCache.txt ]; then
  launcher=()
  command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
  cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
    -DKELVRA_FUZZ=ON -DKELVRA_SANITIZE=address,undefined "${launcher[@]}" >/dev/null
fi
cmake --build build-fuzz -j"$(nproc)" --target "fuzz_$target"

corpus=build-fuzz/corpus/$target
findings=build-fuzz/findings/$target
mkdir -p "$corpus" "$findings"
export ASAN_OPTIONS=${ASAN_OPTIONS:-halt_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}
exec "build-fuzz/fuzz/fuzz_$target" -max_total_time="$seconds" -timeout=20 \
  -artifact_prefix="$findings/" "$@" "$corpus" "tests/fuzz/corpus/$target"
