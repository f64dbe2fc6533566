#!/usr/bin/env bash
# Runs one fuzz target for a while: scripts/fuzz.sh <target> [seconds] [libFuzzer options...]
# Builds build-fuzz/ with clang and -DVELMORA_FUZZ=ON, starts from the seed corpus
# (written by the tools at build time) and the kept regressions, keeps what it
# learns in build-fuzz/fuzz/work/<target>/ and writes findings to
# build-fuzz/fuzz/findings/<target>/. A finding worth keeping is copied to
# fuzz/regressions/<target>/ once it is fixed, so that ./test.sh replays it.
# Targets: the velmora_fuzz_target lines of fuzz/CMakeLists.txt.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ $# -lt 1 ]; then
  echo "usage: scripts/fuzz.sh <target> [seconds] [libFuzzer options...]" >&2
  exit 2
fi
target=$1
seconds=${2:-60}
shift $(( $# >= 2 ? 2 : 1 ))

build=build-fuzz
export CMAKE_BUILD_PARALLEL_LEVEL=${CMAKE_BUILD_PARALLEL_LEVEL:-4}
if [ ! -f "$build/CMakeCache.txt" ]; then
  CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DVELMORA_FUZZ=ON -DVELMORA_TESTS=OFF >/dev/null
fi
cmake --build "$build" --target "fuzz_$target"

work=$build/fuzz/work/$target
findings=$build/fuzz/findings/$target
mkdir -p "$work" "$findings"
seeds=$build/fuzz/corpus/$target
regressions=fuzz/regressions/$target
dirs=("$work" "$seeds")
[ -d "$regressions" ] && dirs+=("$regressions")

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
exec "$build/fuzz/fuzz_$target" -max_total_time="$seconds" -rss_limit_mb=2048 -timeout=10 \
  -artifact_prefix="$findings/" -print_final_stats=1 "$@" "${dirs[@]}"
