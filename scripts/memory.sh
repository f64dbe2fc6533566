#!/usr/bin/env bash
# Peak resident memory of the demo game from its start to the prologue's first talk
# page, in three stretches: the boot (up to its first question), the way to the
# title's menu, and the new game up to the first line. The game is played by the
# script player of a build with tests (Release, no sanitizer, for figures that mean
# anything):
#   cmake -S . -B build-relt -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELMORA_TESTS=ON
#   cmake --build build-relt --target demoplay
#   scripts/memory.sh [build-relt]
# RssAnon and VmRSS of /proc/<pid>/status are sampled every 100 ms; figures in kB.
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(realpath "${1:-build-relt}")
play=$build/tests/demoplay
shots=$build/tests/checks
[ -x "$play" ] || { echo "memory.sh: no $play (build the demoplay target)" >&2; exit 2; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cat > "$work/memory.txt" <<'EOF'
clock 16
until-window uiConfWnd
shot memory-boot
boot
tap-until-title-menu
shot memory-title
wait 10
new-game
until-window advTalkMsg 1500
wait 80
shot memory-scene
EOF
rm -f "$shots"/memory-*.png
xvfb-run -a -s "-screen 0 1920x1080x24" "$play" "$work/memory.txt" > "$work/play.log" 2>&1 &
runner=$!
pid=""
for _ in $(seq 100); do
  pid=$(pgrep -n -f "^$play $work/memory.txt" || true)
  [ -n "$pid" ] && break
  sleep 0.1
done
[ -n "$pid" ] || { echo "memory.sh: the game did not start" >&2; exit 1; }
anon=0 rss=0
for phase in boot title scene; do
  while kill -0 "$pid" 2>/dev/null && [ ! -e "$shots/memory-$phase.png" ]; do
    read -r a r < <(awk '/^RssAnon/{a=$2} /^VmRSS/{r=$2} END{print a+0, r+0}' "/proc/$pid/status" 2>/dev/null || echo "0 0")
    (( a > anon )) && anon=$a
    (( r > rss )) && rss=$r
    sleep 0.1
  done
  echo "$phase: peak RssAnon $anon kB, VmRSS $rss kB"
  anon=0 rss=0
done
wait "$runner" || { echo "memory.sh: the play script failed:" >&2; tail -n 5 "$work/play.log" >&2; exit 1; }
