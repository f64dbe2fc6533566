#!/usr/bin/env bash
# Builds the game (release), lays out the demo data in build/demo/ and plays it.
set -euo pipefail
cd "$(dirname "$0")"
scripts/deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELMORA_TESTS=OFF >/dev/null
cmake --build build --target velmoramiro demo
cd build/demo
exec ../velmoramiro "$@"
