#!/usr/bin/env bash
# Builds the project configuration tool (Release, build/release) and opens it on a copy of
# the sample runtime folder of its tests: the runtime's settings file beside the programs
# (bin/Nordalune.ini) is pointed at the copy for the session and put back afterwards.
#
#   scripts/run-prjcfg-demo.sh
set -euo pipefail
(( $# == 0 )) || { echo "usage: $0" >&2; exit 2; }
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build="$root/build/release"
bin="$build/bin"
bash "$root/scripts/setup.sh"
echo "Building NdPrjCfg in $build ..."
log="$build/run-prjcfg-demo-build.log"
mkdir -p "$build"
if ! { cmake -G Ninja -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release &&
  cmake --build "$build" -j "$(nproc)" --target NdPrjCfg nd_install_data; } > "$log" 2>&1; then
  tail -n 40 "$log" >&2
  echo "The build failed; the whole log is $log." >&2
  exit 1
fi
if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  echo "No display: the tool runs offscreen." >&2
  export QT_QPA_PLATFORM=offscreen
fi
work=$(mktemp -d "${TMPDIR:-/tmp}/nd-prjcfg-demo-XXXXXX")
cp "$root/tools/prjcfg/tests/sample/"* "$work/"
ini="$bin/Nordalune.ini"
saved=""
if [ -e "$ini" ]; then saved="$work/Nordalune.ini.saved"; cp "$ini" "$saved"; fi
restore() {
  if [ -n "$saved" ]; then cp "$saved" "$ini"; else rm -f "$ini"; fi
  echo "The edited copy stays in $work."
}
trap restore EXIT
printf '[Project]\ndir=%s\n' "$work" > "$ini"
echo "NdPrjCfg edits $work/PrjDevice.xml; close it to end."
"$bin/NdPrjCfg"
