#!/usr/bin/env bash
# The first thing to run on a fresh machine: installs what the build needs, builds the
# simulated PLC, the driver host and the TcpBus driver (Release, build/release), starts the
# simulated PLC on 127.0.0.1 — its window NdVodAVO where there is a display, else (or with
# --headless) NdVodAVOd — and polls it through TcpBus once a second, printing the live
# signals and the panel registers (holding registers 1-20), so a slider moved in the window
# shows up in the next row. The simulated PLC is stopped on exit.
#
#   scripts/run-plc-demo.sh [--headless] [SECONDS]     poll for SECONDS (default 10)
#   scripts/run-plc-demo.sh [--headless] --forever     poll until Ctrl+C
set -euo pipefail

usage() { echo "usage: $0 [--headless] [SECONDS | --forever]" >&2; }
seconds=10
headless=0
have_time=0
for arg in "$@"; do
  case "$arg" in
    --headless) headless=1 ;;
    --forever) (( have_time == 0 )) || { usage; exit 2; }; seconds=0; have_time=1 ;;
    -h | --help) usage; exit 0 ;;
    *)
      if [[ ! $arg =~ ^[0-9]+$ ]] || (( 10#$arg < 1 )) || (( have_time )); then usage; exit 2; fi
      seconds=$((10#$arg))
      have_time=1
      ;;
  esac
done
if (( ! headless )) && [[ -z ${DISPLAY:-} && -z ${WAYLAND_DISPLAY:-} ]]; then
  echo "No display: the simulated PLC runs headless (NdVodAVOd) instead of its window."
  headless=1
fi

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build="$root/build/release"
bin="$build/bin"

bash "$root/scripts/setup.sh"
echo "Building the simulated PLC, NdDrvHost and TcpBus in $build ..."
targets=(NdVodAVOd NdDrvHost TcpBus nd_install_data)
(( headless )) || targets+=(NdVodAVO)
mkdir -p "$build"
log="$build/run-plc-demo-build.log"
if ! { cmake -G Ninja -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release &&
  cmake --build "$build" -j8 --target "${targets[@]}"; } > "$log" 2>&1; then
  tail -n 40 "$log" >&2
  echo "The build failed; the whole log is $log." >&2
  exit 1
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/nd-plc-demo-XXXXXX")
plc_pid=""
cleanup() {
  if [[ -n $plc_pid ]]; then
    kill "$plc_pid" 2> /dev/null || true
    wait "$plc_pid" 2> /dev/null || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

# Starts the simulated PLC (the command given) and reads its output up to "...: serving
# Modbus TCP on ADDR:PORT" once it listens, or its error; sets plc_pid and port.
start_plc() {
  coproc PLC { exec "$@" 2>&1; }
  plc_pid=$PLC_PID
  local line
  plc_said=""
  while IFS= read -r -t 30 line <&"${PLC[0]}"; do
    if [[ $line =~ serving\ Modbus\ TCP\ on\ 127\.0\.0\.1:([0-9]+)$ ]]; then
      port=${BASH_REMATCH[1]}
      return 0
    fi
    plc_said+="$line"$'\n'
  done
  kill "$plc_pid" 2> /dev/null || true
  wait "$plc_pid" 2> /dev/null || true
  plc_pid=""
  return 1
}

port=""
plc_said=""
if (( headless )); then
  # 1210, the simulated PLC's own port, when it is free; else any free port.
  plc_name=NdVodAVOd
  start_plc "$bin/NdVodAVOd" --bind 127.0.0.1 --port 1210 || start_plc "$bin/NdVodAVOd" --bind 127.0.0.1 --port 0 ||
    plc_failed=1
else
  # The window takes its port from bin/NdVodAVO.ini (section Modbus), 1210 by default.
  plc_name=NdVodAVO
  start_plc "$bin/NdVodAVO" || plc_failed=1
fi
if [[ -n ${plc_failed:-} ]]; then
  if [[ -z $plc_said ]]; then
    echo "$plc_name ended without serving: a simulated PLC is already running for this user." >&2
  else
    printf '%s' "$plc_said" >&2
  fi
  exit 1
fi

# The signals, as the nodes NdDrvHost reads: input registers (area 3, Modbus function 4).
cat > "$work/plc.txt" << EOF
driver TcpBus
port NET1 ip=127.0.0.1 hostport=$port failtimes=2 timeout=1000 params=1,10,40,1234
device NET1 PLC devid=1 params=1
EOF
for r in 1 2 3 4 5 6 7 8 12 13 22 23 32 33; do
  type=UINT16
  (( r >= 31 )) && type=INT16  # the sines swing below zero
  echo "read PLC area=3 addr=$r type=$type" >> "$work/plc.txt"
done
# The panel registers: holding registers (area 4, function 3) 1-4 DIO, 5-12 AIO, 13-20 AOut.
for r in $(seq 1 20); do echo "read PLC area=4 addr=$r type=UINT16 grouped=1" >> "$work/plc.txt"; done

cat << EOF

The simulated PLC ($plc_name, pid $plc_pid) serves Modbus TCP on 127.0.0.1:$port.
NdDrvHost polls it through the TcpBus driver once a second: input registers (function 4;
the protocol address is the register number minus 1), stepped every 100 ms:
  IR 1-6     clock          second, minute, hour, day, month, year of the local time
  IR 7       RAND           a new random number 0..32767 at every step
  IR 8       TICK           the step counter (low 16 bits)
  IR 12, 13  TRI_T200/2000  triangles 0..100 and 0..1000 (periods 20 s and 200 s)
  IR 22, 23  ONOFF10/100    on/off 0 or 1, changing every 1 s and every 10 s
  IR 32, 33  SIN_T200/2000  sines -10000..10000 (periods 20 s and 200 s)
Signals too fast or too slow for a poll once a second are not shown: TRI_T20 (IR 11),
TRI_T20000 (14), ONOFF1 (21), ONOFF600 (24), SIN_T20 (31), SIN_T20000 (34).
Holding registers 1-20 are the panels' words, shown in a second line per round: DIO_0-3
(HR 1-4, hex), AIO_0-7 (HR 5-12) and AOut_0-7 (HR 13-20); move a slider or tick a bit in
the window and it shows in the next round.
EOF
if (( seconds )); then echo "Polling for $seconds s."; else echo "Polling until Ctrl+C."; fi
echo

# Two rows per round of NdDrvHost ("read PLC 3:11 UINT16 READOK 5" per node, an empty
# line after the round): the signals, then the panel registers; a register that could not
# be read shows "--".
show() {
  trap '' INT  # on Ctrl+C NdDrvHost ends its round first; print it
  local header rows=0 line r kind where status value
  local format='%-19s %6s %5s %8s %9s %7s %8s %8s %9s\n'
  header=$(printf "$format" "PLC clock" TICK RAND TRI_T200 TRI_T2000 ONOFF10 ONOFF100 SIN_T200 SIN_T2000)
  declare -A v=()
  while IFS= read -r line; do
    if [[ -n $line ]]; then
      read -r kind _ where _ status value <<< "$line"
      if [[ $kind == read ]]; then
        if [[ $status == READOK ]]; then v[$where]=$value; else v[$where]=--; fi
      fi
      continue
    fi
    # Year 0: polled before the generator's first step, 100 ms after the start.
    if [[ ${v[3:6]:-} == 0 ]]; then
      v=()
      continue
    fi
    (( rows % 20 == 0 )) && echo "$header"
    rows=$((rows + 1))
    local clock=""
    for r in 1 2 3 4 5 6; do [[ ${v[3:$r]:-} =~ ^[0-9]+$ ]] || clock="--"; done
    if [[ -z $clock ]]; then
      clock=$(printf '%04d-%02d-%02d %02d:%02d:%02d' "${v[3:6]}" "${v[3:5]}" "${v[3:4]}" "${v[3:3]}" "${v[3:2]}" \
        "${v[3:1]}")
    fi
    printf "$format" "$clock" "${v[3:8]:---}" "${v[3:7]:---}" "${v[3:12]:---}" "${v[3:13]:---}" \
      "${v[3:22]:---}" "${v[3:23]:---}" "${v[3:32]:---}" "${v[3:33]:---}"
    local panels="  DIO"
    for r in 1 2 3 4; do
      if [[ ${v[4:$r]:-} =~ ^[0-9]+$ ]]; then panels+=$(printf ' 0x%04X' "${v[4:$r]}"); else panels+=" --"; fi
    done
    panels+="  AIO"
    for r in $(seq 5 12); do panels+=" ${v[4:$r]:---}"; done
    panels+="  AOut"
    for r in $(seq 13 20); do panels+=" ${v[4:$r]:---}"; done
    echo "$panels"
    v=()
  done
}

rc=0
"$bin/NdDrvHost" --repeat "$seconds" --interval 1000 --timeout 5000 "$work/plc.txt" | show || rc=$?
if (( rc == 1 )); then
  echo "Some registers could not be read (shown as --)." >&2
elif (( rc != 0 )); then
  echo "NdDrvHost ended with code $rc." >&2
fi
exit "$rc"
