#!/usr/bin/env bash
# Installs the packages, builds the editor NordaluneMaker (Release, build/release) and starts
# it; any argument (a Project.ndeprj to open) is passed on.
#
#   scripts/run-maker.sh [path/to/Project.ndeprj]
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build="$root/build/release"
bash "$root/scripts/setup.sh"
echo "Building NordaluneMaker in $build ..."
log="$build/run-maker-build.log"
mkdir -p "$build"
if ! { cmake -G Ninja -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release &&
  cmake --build "$build" -j "$(nproc)" --target NordaluneMaker nd_install_data; } > "$log" 2>&1; then
  tail -n 40 "$log" >&2
  echo "The build failed; the whole log is $log." >&2
  exit 1
fi
if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  echo "No display: the editor runs offscreen (end it with Ctrl+C)." >&2
  export QT_QPA_PLATFORM=offscreen
fi
exec "$build/bin/NordaluneMaker" "$@"
