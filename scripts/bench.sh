#!/usr/bin/env bash
# Release build and every benchmark program under bench/.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${ND_RELEASE_DIR:-$root/build/release}
bash "$root/scripts/setup.sh"
cmake -G Ninja -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j "$(nproc)"
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
for b in "$build"/bench/*; do
  [ -x "$b" ] || continue
  echo "== $(basename "$b")"
  "$b" "$@"
done
