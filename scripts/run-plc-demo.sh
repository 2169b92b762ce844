#!/usr/bin/env bash
# The first thing to run on a fresh machine: installs what the build needs, builds the
# simulated PLC, the driver host and the TcpBus driver (Release, build/release), starts the
# simulated PLC headless on 127.0.0.1 and polls its signal generators through TcpBus once a
# second, printing the live values. The simulated PLC is stopped on exit.
#
#   scripts/run-plc-demo.sh [SECONDS]     poll for SECONDS (default 10)
#   scripts/run-plc-demo.sh --forever     poll until Ctrl+C
set -euo pipefail

usage() { echo "usage: $0 [SECONDS | --forever]" >&2; }
seconds=10
case "${1:-}" in
  "") ;;
  --forever) seconds=0 ;;
  -h | --help) usage; exit 0 ;;
  *)
    if [[ ! $1 =~ ^[0-9]+$ ]] || (( 10#$1 < 1 )); then usage; exit 2; fi
    seconds=$((10#$1))
    ;;
esac
(( $# <= 1 )) || { usage; exit 2; }

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build="$root/build/release"
bin="$build/bin"

bash "$root/scripts/setup.sh"
echo "Building the simulated PLC, NdDrvHost and TcpBus in $build ..."
mkdir -p "$build"
log="$build/run-plc-demo-build.log"
if ! { cmake -G Ninja -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release &&
  cmake --build "$build" -j8 --target NdVodAVOd NdDrvHost TcpBus nd_install_data; } > "$log" 2>&1; then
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

# Starts NdVodAVOd on port $1 and reads its first line: "NdVodAVOd: serving Modbus TCP on
# ADDR:PORT" once it listens, or its error; sets plc_pid and port.
start_plc() {
  coproc PLC { exec "$bin/NdVodAVOd" --bind 127.0.0.1 --port "$1" 2>&1; }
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

# 1210, the simulated PLC's own port, when it is free; else any free port.
port=""
plc_said=""
if ! start_plc 1210 && ! start_plc 0; then
  if [[ -z $plc_said ]]; then
    echo "NdVodAVOd ended without serving: a simulated PLC is already running for this user." >&2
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

cat << EOF

The simulated PLC (NdVodAVOd, pid $plc_pid) serves Modbus TCP on 127.0.0.1:$port.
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
Holding registers 1-20 are the simulated I/O words clients may write.
EOF
if (( seconds )); then echo "Polling for $seconds s."; else echo "Polling until Ctrl+C."; fi
echo

# One row per round of NdDrvHost ("read PLC 3:11 UINT16 READOK 5" per node, an empty line
# after the round); a register that could not be read shows "--".
show() {
  trap '' INT  # on Ctrl+C NdDrvHost ends its round first; print it
  local header rows=0 line r
  local format='%-19s %6s %5s %8s %9s %7s %8s %8s %9s\n'
  header=$(printf "$format" "PLC clock" TICK RAND TRI_T200 TRI_T2000 ONOFF10 ONOFF100 SIN_T200 SIN_T2000)
  declare -A v=()
  while IFS= read -r line; do
    if [[ -n $line ]]; then
      read -r kind _ where _ status value <<< "$line"
      if [[ $kind == read ]]; then
        if [[ $status == READOK ]]; then v[${where#3:}]=$value; else v[${where#3:}]=--; fi
      fi
      continue
    fi
    # Year 0: polled before the generator's first step, 100 ms after the start.
    if [[ ${v[6]:-} == 0 ]]; then
      v=()
      continue
    fi
    (( rows % 20 == 0 )) && echo "$header"
    rows=$((rows + 1))
    local clock=""
    for r in 1 2 3 4 5 6; do [[ ${v[$r]:-} =~ ^[0-9]+$ ]] || clock="--"; done
    if [[ -z $clock ]]; then
      clock=$(printf '%04d-%02d-%02d %02d:%02d:%02d' "${v[6]}" "${v[5]}" "${v[4]}" "${v[3]}" "${v[2]}" "${v[1]}")
    fi
    # printf "$format" with the values of one round
    printf "$format" "$clock" "${v[8]:---}" "${v[7]:---}" "${v[12]:---}" "${v[13]:---}" \
      "${v[22]:---}" "${v[23]:---}" "${v[32]:---}" "${v[33]:---}"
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
