#!/usr/bin/env bash
# Builds with AddressSanitizer and UndefinedBehaviorSanitizer in build-test/ and
# runs every CTest suite; GL suites run under Xvfb when there is no display, and the
# suites that play the game run a few at a time, each on an X server of its own.
# Extra arguments go to ctest (for example: ./test.sh -L tasks).
# ./test.sh --tsan builds build-tsan/ with ThreadSanitizer instead and runs the
# suites of the threaded file path (the file service, the file middleware and
# the pack reader with its threaded Huffman decoder),
# or the ones the extra arguments select.
# ./test.sh --plain builds build-plain/ in Release without any sanitizer and runs
# every suite as the default run does: faults that the sanitizers' own allocator and
# stack layout hide (a dangling pointer into a dead stack frame) show there.
set -euo pipefail
cd "$(dirname "$0")"
scripts/deps.sh
if [ "${1:-}" = "--tsan" ]; then
  shift
  cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVELMORA_TSAN=ON \
    -DVELMORA_WERROR=ON -DVELMORA_TESTS=ON >/dev/null
  cmake --build build-tsan --target test_fileservice test_filemw test_pack
  export TSAN_OPTIONS=${TSAN_OPTIONS:-halt_on_error=1:second_deadlock_stack=1}
  cd build-tsan
  [ $# -gt 0 ] || set -- -L "fileservice|filemw|pack"
  exec ctest --output-on-failure -j "$(nproc)" --timeout 300 "$@"
fi
if [ "${1:-}" = "--plain" ]; then
  shift
  build=build-plain
  # Without -Werror: at -O3, GCC 12 warns falsely inside the standard library
  # (-Wstringop-overflow, -Wrestrict); the other builds keep warnings fatal.
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DVELMORA_WERROR=OFF -DVELMORA_TESTS=ON >/dev/null
else
  build=build-test
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
    -DVELMORA_SANITIZE=ON -DVELMORA_WERROR=ON -DVELMORA_TESTS=ON >/dev/null
fi
cmake --build "$build"

# intercept_tls_get_addr=0: the sanitizer's record of dynamically allocated TLS
# blocks guesses a block's bounds from a header that this C library no longer
# writes; when a block happens to start 16 bytes into a page (one in 256), the
# leak checker's tracer reads the guessed range and faults at exit ("Tracer caught
# signal 11"). The blocks are on the heap and reachable from the thread's own
# vector, so the checker still scans them without that record.
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1:intercept_tls_get_addr=0}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$PWD/tests/lsan.supp}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
export SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy}
jobs=$(nproc)
# A test that hangs fails after five minutes instead of holding the run (and CI)
# forever; a --timeout among the extra arguments comes later and wins.
run=(ctest --output-on-failure -j "$jobs" --timeout 300)

cd "$build"
total=$(ctest -N "$@" | sed -n 's/^Total Tests: //p')
if [ "${total:-0}" -eq 0 ]; then
  echo "test.sh: no tests found" >&2
  exit 1
fi

# LeakSanitizer checks for leaks at exit by stopping every thread from a tracer task
# of its own. Now and then, after the test body has passed, that tracer faults
# ("Tracer caught signal 11") and the process fails: the checker failed, not the
# program. A run whose only failures are such runs those tests once more; any other
# failure, or the same crash twice, fails the run.
tracer_crashes() {
  awk '
    /^[0-9]+\/[0-9]+ Test: / { name = $0; sub(/^[0-9]+\/[0-9]+ Test: /, "", name)
                                tracer = fatal = failed = 0; next }
    /Tracer caught signal/ { tracer = 1 }
    /LeakSanitizer has encountered a fatal error/ { fatal = 1 }
    /^\[  FAILED  \]/ { failed = 1 }
    /^Test Failed\./ { if (tracer && fatal && !failed) print name }
  ' Testing/Temporary/LastTest.log
}
stage() {
  "$@" && return 0
  local failed=Testing/Temporary/LastTestsFailed.log crashed line
  [ -s "$failed" ] && [ -f Testing/Temporary/LastTest.log ] || return 1
  crashed=$(tracer_crashes)
  while IFS= read -r line; do
    grep -qxF -- "${line#*:}" <<<"$crashed" || return 1
  done <"$failed"
  echo "test.sh: the leak checker's tracer crashed after these tests passed; running them once more:"
  sed 's/^/  /' "$failed"
  "$@" --rerun-failed
}

# Labels are matched whole: "gl" is the GL suites' label, not any label holding it.
status=0
stage "${run[@]}" -LE "^(gl|serial)$" "$@" || status=1
# Suites that play sound in real time run one at a time, after the parallel load.
if [ -n "$(ctest -N -L "^serial$" -LE "^gl$" "$@" | sed -n 's/^Total Tests: \([1-9]\)/\1/p')" ]; then
  stage "${run[@]}" -j 1 -L "^serial$" -LE "^gl$" "$@" || status=1
fi
# GL suites run on the display, or under Xvfb when there is none.
on_display() {
  if [ -n "${DISPLAY:-}" ]; then
    "$@"
  else
    xvfb-run -a -s "-screen 0 1920x1080x24" "$@"
  fi
}
if [ -n "$(ctest -N -L "^gl$" -LE "^glgame$" "$@" | sed -n 's/^Total Tests: \([1-9]\)/\1/p')" ]; then
  stage on_display "${run[@]}" -L "^gl$" -LE "^glgame$" "$@" || status=1
fi
# The games play on X servers of their own, a few at a time: each is a game with its
# software-GL threads, and a slow frame clock stretches their waits.
game_jobs=$(( (jobs + 3) / 4 ))
if [ -n "$(ctest -N -L "^glgame$" "$@" | sed -n 's/^Total Tests: \([1-9]\)/\1/p')" ]; then
  stage "${run[@]}" -j "$game_jobs" -L "^glgame$" "$@" || status=1
fi
exit $status
