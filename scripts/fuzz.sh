#!/usr/bin/env bash
# Builds the libFuzzer targets (preset fuzz: clang, ASan + UBSan) and runs each
# for the given number of seconds (default 15), starting from its seed corpus
# in fuzz/corpus/<target>/. Inputs that find new coverage are kept in
# build/fuzz/corpus/<target>/ for the next run; a crashing input is written to
# build/fuzz/artifacts/; fuzz/<target>.dict, when there is one, names the
# words the target's input is made of. Prints executions and executions per second per
# target; exits non-zero when a target crashed or broke one of its checks.
#
#   scripts/fuzz.sh [seconds-per-target] [target...]
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-15}
shift || true
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(lteConfRoundTrip jsonRestore dialerCmdLine routerRequests)

# Requests of the simulated router run to several kilobytes; the other inputs are small.
declare -A maxLen=([lteConfRoundTrip]=512 [jsonRestore]=1024 [dialerCmdLine]=256 [routerRequests]=12288)

build=build/fuzz
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "$(nproc)" >/dev/null

mkdir -p "$build/artifacts"
failed=()
totalRuns=0
for target in "${targets[@]}"; do
  work="$build/corpus/$target"
  mkdir -p "$work"
  log="$build/fuzz-$target.log"
  status=0
  dict=()
  [ -f "fuzz/$target.dict" ] && dict=(-dict="fuzz/$target.dict")
  "$build/fuzz/qxfuzz_$target" "${dict[@]}" -max_total_time="$seconds" -print_final_stats=1 -timeout=10 \
    -max_len="${maxLen[$target]:-4096}" -artifact_prefix="$build/artifacts/$target-" \
    "$work" "fuzz/corpus/$target" >"$log" 2>&1 || status=$?
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
  speed=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log")
  if [ "$status" -ne 0 ]; then
    failed+=("$target")
    echo "fuzz $target: FAILED (exit $status), see $log"
    grep -E "fuzz check failed|ERROR: |SUMMARY: |inconsistent router" "$log" | head -5 || true
  else
    echo "fuzz $target: ${runs:-?} executions, ${speed:-?} exec/s in ${seconds}s"
    totalRuns=$((totalRuns + ${runs:-0}))
  fi
done

if [ ${#failed[@]} -gt 0 ]; then
  echo "fuzz: ${#failed[@]} of ${#targets[@]} targets FAILED: ${failed[*]}"
  exit 1
fi
echo "fuzz: ${#targets[@]} targets passed, $totalRuns executions in all"
