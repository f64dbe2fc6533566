#!/usr/bin/env bash
# own-display.sh COMMAND...: runs the command on an X server of its own (Xvfb, one
# 1920x1080 screen of 24 bits), so that suites which open game windows and give them the
# focus can run side by side without taking each other's keys. Xvfb picks a free display
# number itself and says it on a descriptor once it is ready (-displayfd), so parallel
# starts never race for one. The server ends with the command, or with this script's
# parent when the test runner kills the script.
set -u
dir=$(mktemp -d "${TMPDIR:-/tmp}/velmora-display.XXXXXX") || exit 1
Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp 3>"$dir/display" >"$dir/log" 2>&1 &
xvfb=$!
stop() {
  kill "$xvfb" 2>/dev/null
  wait "$xvfb" 2>/dev/null
  rm -rf "$dir"
}
trap 'stop; exit 143' TERM INT
for _ in $(seq 1 200); do
  [ -s "$dir/display" ] && break
  if ! kill -0 "$xvfb" 2>/dev/null; then
    echo "own-display.sh: Xvfb did not start:" >&2
    cat "$dir/log" >&2
    rm -rf "$dir"
    exit 1
  fi
  sleep 0.05
done
if [ ! -s "$dir/display" ]; then
  echo "own-display.sh: Xvfb gave no display number in 10 s" >&2
  stop
  exit 1
fi
export DISPLAY=":$(head -n 1 "$dir/display")"
# A runner that kills this script with SIGKILL leaves no trap to run: the watcher takes
# the server down once the script is gone.
( while kill -0 $$ 2>/dev/null; do sleep 1; done; kill "$xvfb" 2>/dev/null ) &
watcher=$!
"$@"
status=$?
kill "$watcher" 2>/dev/null
stop
exit $status
