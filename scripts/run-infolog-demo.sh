#!/usr/bin/env bash
# Builds the information logger (Release, build/release), starts it and sends it a few
# sample lines with NdInfoLogSend, as the runtime and its ports would. The logger stays
# open until you close it, or for SECONDS when given.
#
#   scripts/run-infolog-demo.sh [SECONDS]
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
echo "Building NdInfoLog and NdInfoLogSend in $build ..."
log="$build/run-infolog-demo-build.log"
mkdir -p "$build"
if ! { cmake -G Ninja -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release &&
  cmake --build "$build" -j "$(nproc)" --target NdInfoLog NdInfoLogSend nd_install_data; } > "$log" 2>&1; then
  tail -n 40 "$log" >&2
  echo "The build failed; the whole log is $log." >&2
  exit 1
fi
if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  echo "No display: the logger runs offscreen." >&2
  export QT_QPA_PLATFORM=offscreen
fi

"$bin/NdInfoLog" &
logger=$!
trap 'kill -TERM "$logger" 2>/dev/null || true' EXIT
# The logger listens once its window is up; its port is the logger's setting (10920).
for _ in $(seq 50); do
  ss -uln 2>/dev/null | grep -q ':10920 ' && break
  kill -0 "$logger" 2>/dev/null || { wait "$logger"; echo "NdInfoLog ended (another one may be running)."; exit 0; }
  sleep 0.1
done
send() { "$bin/NdInfoLogSend" "$@"; }
send --source Nordalune --level 3 "运行系统启动..."
send --source COM1 --level 2 "COM1: poll of device 1 (debug, hidden by the 正常 filter)"
send --source COM1 --level 4 "COM1: answer late, 1200 ms"
send --source COM1 --level 5 "PLC1:read fail,commu error."
send --source COM1 --level 3 "PLC1:Device commu resume."
echo "NdInfoLog runs (pid $logger) and shows five sample lines; NdInfoLogSend sends more."
if (( seconds > 0 )); then
  sleep "$seconds"
else
  wait "$logger" || true
fi
