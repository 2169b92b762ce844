#!/usr/bin/env bash
# Release build and every benchmark program under bench/.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${ND_RELEASE_DIR:-$root/build/release}
bash "$root/scripts/setup.sh"
cmake -G Ninja -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j "$(nproc)"
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
failed=()
for b in "$build"/bench/*; do
  # Only programs: the folder also holds CMake's own sub-folders.
  [ -f "$b" ] && [ -x "$b" ] || continue
  echo "== $(basename "$b")"
  # One failing program does not hide the results of the others.
  "$b" "$@" || failed+=("$(basename "$b")")
done
if [ ${#failed[@]} -gt 0 ]; then
  echo "failed: ${failed[*]}" >&2
  exit 1
fi
