#!/usr/bin/env bash
# The whole check on a fresh Debian 12 machine: packages, configure, build, every test, the
# tests that start threads under ThreadSanitizer, then the fuzz targets within one time
# budget. Prints the time of each phase.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${ND_BUILD_DIR:-$root/build/debug-asan}
tsanbuild=${ND_TSAN_BUILD_DIR:-$root/build/tsan}
fuzzbuild=${ND_FUZZ_BUILD_DIR:-$root/build/fuzz}
# Seconds for the whole fuzz phase, shared evenly among the fuzz programs, each at least
# ND_FUZZ_FLOOR seconds.
fuzz_budget=${ND_FUZZ_BUDGET:-300}
fuzz_floor=${ND_FUZZ_FLOOR:-10}
jobs=${ND_JOBS:-$(nproc)}
# Paths in the compiler cache are relative to the clone, so a clone elsewhere hits it too.
export CCACHE_BASEDIR=$root
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
export ND_SOURCE_DIR="$root" ND_BIN_DIR="$build/bin"
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:strict_string_checks=1:check_initialization_order=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$root/scripts/lsan.supp:print_suppressions=0}
tsan_options=${TSAN_OPTIONS:-halt_on_error=1:second_deadlock_stack=1:suppressions=$root/scripts/tsan.supp}

times=()
phase_start=$(date +%s)
end_phase() {
  local now; now=$(date +%s)
  times+=("$1: $((now - phase_start)) s")
  echo "== $1 took $((now - phase_start)) s"
  phase_start=$now
}

bash "$root/scripts/setup.sh"
end_phase setup

cmake -G Ninja -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Debug -DND_SANITIZE=ON >/dev/null
cmake --build "$build" -j "$jobs"
end_phase build

ctest_log=$(mktemp)
ctest_rc=0
ctest --test-dir "$build" --output-on-failure -j "$jobs" --timeout 900 2>&1 | tee "$ctest_log" || ctest_rc=$?
summary=$(grep -E '^[0-9]+% tests passed, [0-9]+ tests failed out of [0-9]+' "$ctest_log" | tail -n 1)
rm -f "$ctest_log"
end_phase tests
[ "$ctest_rc" -eq 0 ] || { echo "tests failed"; exit 1; }

# ThreadSanitizer: only the test programs labelled "threads" and what they start. The
# deliberate race first: a run that cannot see it proves nothing.
cmake -G Ninja -S "$root" -B "$tsanbuild" -DCMAKE_BUILD_TYPE=Debug -DND_TSAN=ON >/dev/null
cmake --build "$tsanbuild" -j "$jobs" --target thread_tests
race=$tsanbuild/tsan_race_check
c++ -std=c++20 -g -O1 -fsanitize=thread "$root/scripts/tsan_race_check.cpp" -o "$race"
if TSAN_OPTIONS="halt_on_error=1" "$race" >"$race.log" 2>&1 || ! grep -q 'WARNING: ThreadSanitizer: data race' "$race.log"; then
  cat "$race.log"; echo "ThreadSanitizer did not report the deliberate race"; exit 1
fi
end_phase "tsan build"

# Reports go to files, so a case that fails on timing alone (the sanitizer slows every
# thread) may run once more without a report ever being lost.
tsan_reports=$tsanbuild/tsan-reports
rm -rf "$tsan_reports"; mkdir -p "$tsan_reports"
tsan_rc=0
TSAN_OPTIONS="$tsan_options:log_path=$tsan_reports/report" ND_BIN_DIR="$tsanbuild/bin" \
  ctest --test-dir "$tsanbuild" -L threads --output-on-failure -j "$jobs" --timeout 900 \
  --repeat until-pass:2 || tsan_rc=$?
end_phase "tsan tests"
if compgen -G "$tsan_reports/report*" >/dev/null; then
  cat "$tsan_reports"/report*; echo "ThreadSanitizer reported the above"; exit 1
fi
[ "$tsan_rc" -eq 0 ] || { echo "tests under ThreadSanitizer failed"; exit 1; }

cmake -G Ninja -S "$root" -B "$fuzzbuild" -DCMAKE_BUILD_TYPE=Debug -DND_FUZZ=ON \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ >/dev/null
cmake --build "$fuzzbuild" -j "$jobs" --target fuzzers
end_phase "fuzz build"

# One line per fuzz program: name|corpus|corpus...
mapfile -t fuzzers < <(grep -v '^$' "$fuzzbuild/fuzzers.txt")
fuzz_seconds=$fuzz_floor
if [ "${#fuzzers[@]}" -gt 0 ] && [ $((fuzz_budget / ${#fuzzers[@]})) -gt "$fuzz_floor" ]; then
  fuzz_seconds=$((fuzz_budget / ${#fuzzers[@]}))
fi
fuzz_failed=0
for line in "${fuzzers[@]}"; do
  IFS='|' read -r -a fields <<<"$line"
  name=${fields[0]}
  # New inputs go to a scratch folder; the committed corpora are only read.
  work=$(mktemp -d)
  echo "fuzz: $name for ${fuzz_seconds}s"
  if ! "$fuzzbuild/fuzz/$name" -max_total_time="$fuzz_seconds" -timeout=10 -rss_limit_mb=2048 \
        -artifact_prefix="$fuzzbuild/fuzz/$name-" -print_final_stats=0 "$work" "${fields[@]:1}" \
        >"$fuzzbuild/fuzz/$name.log" 2>&1; then
    echo "fuzz: $name FAILED"; tail -40 "$fuzzbuild/fuzz/$name.log"; fuzz_failed=1
  fi
  rm -rf "$work"
done
end_phase fuzz

printf '%s\n' "${times[@]}"
[ "$fuzz_failed" -eq 0 ] || { echo "a fuzz target failed"; exit 1; }
# The plain closing line: how many test cases passed and failed.
if [[ $summary =~ ([0-9]+)\ tests\ failed\ out\ of\ ([0-9]+) ]]; then
  echo "ctest: $(( BASH_REMATCH[2] - BASH_REMATCH[1] )) passed, ${BASH_REMATCH[1]} failed"
fi
