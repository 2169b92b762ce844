#!/usr/bin/env bash
# Builds the runtime (Release, build/release), compiles the demo project kept in
# runtime/shell/demo/project with bin/NdPrjCompile into its runtime folder, points the runtime's
# settings file bin/Nordalune.ini at it, starts the simulated PLC bin/NdVodAVOd on its
# default port 1210 and then bin/Nordalune, which starts the information logger NdInfoLog. The runtime runs until you close its window, or for
# SECONDS when given; the settings file is put back afterwards.
#
#   scripts/run-runtime-demo.sh [SECONDS]
set -euo pipefail
usage() { echo "usage: $0 [SECONDS]" >&2; }
seconds=0
if (( $# > 1 )); then usage; exit 2; fi
if (( $# == 1 )); then
  [[ $1 =~ ^[0-9]+$ ]] && (( 10#$1 >= 1 )) || { usage; exit 2; }
  seconds=$((10#$1))
fi
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build="$root/build/release"
bin="$build/bin"
bash "$root/scripts/setup.sh"
echo "Building Nordalune, NdInfoLog, NdVodAVOd and the demo builder in $build ..."
log="$build/run-runtime-demo-build.log"
mkdir -p "$build"
if ! { cmake -G Ninja -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release &&
  cmake --build "$build" -j "$(nproc)" --target Nordalune NdRes NdInfoLog NdVodAVOd TcpBus NdPrjCompile nd_install_data; } > "$log" 2>&1; then
  tail -n 40 "$log" >&2
  echo "The build failed; the whole log is $log." >&2
  exit 1
fi
if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  echo "No display: the runtime and the logger run offscreen." >&2
  export QT_QPA_PLATFORM=offscreen
fi
rm -rf "$build/demo"
mkdir -p "$build/demo"
cp -R "$root/runtime/shell/demo/project" "$build/demo/project"
"$bin/NdPrjCompile" "$build/demo/project/Project.ndeprj"
demo="$build/demo/project/RunTime"
ini="$bin/Nordalune.ini"
saved=""
if [ -e "$ini" ]; then saved=$(mktemp "${TMPDIR:-/tmp}/nd-runtime-demo-ini-XXXXXX"); cp "$ini" "$saved"; fi
plc=""
restore() {
  if [ -n "$plc" ]; then kill -TERM "$plc" 2>/dev/null || true; wait "$plc" 2>/dev/null || true; fi
  if [ -n "$saved" ]; then cp "$saved" "$ini"; rm -f "$saved"; else rm -f "$ini"; fi
}
trap restore EXIT
# The demo's port talks to the simulated PLC on 127.0.0.1:1210. A PLC already running for
# this user serves it instead (the second start ends at once).
"$bin/NdVodAVOd" --port 1210 &
plc=$!
sleep 1
# As the editor's run command writes it: section Project, key dir.
printf '[Project]\r\ndir=%s\r\n' "$demo" > "$ini"
echo "Nordalune runs the demo in $demo against the simulated PLC; the logger shows its start."
if (( seconds > 0 )); then
  "$bin/Nordalune" &
  runtime=$!
  sleep "$seconds"
  # The logger the runtime started ends with the demo too.
  logger=$(cat /proc/"$runtime"/task/*/children 2>/dev/null || true)
  kill -TERM "$runtime" 2>/dev/null || true
  wait "$runtime" || true
  for pid in $logger; do kill -TERM "$pid" 2>/dev/null || true; done
else
  "$bin/Nordalune" || true
fi
