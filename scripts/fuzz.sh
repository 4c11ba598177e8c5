#!/usr/bin/env bash
# Builds the libFuzzer targets (preset fuzz: clang, ASan + UBSan) and runs them
# from their seed corpora in fuzz/corpus/<target>/, with fuzz/<target>.dict
# when there is one. Inputs that find new coverage are kept in
# build/fuzz/corpus/<target>/ for the next run; a crashing input is written to
# build/fuzz/artifacts/. Exits non-zero when a target crashed or broke one of
# its checks.
#
#   scripts/fuzz.sh [--jobs N] [seconds-per-target] [target...]
#       The smoke run (CI): each target for the given seconds (default 15).
#   scripts/fuzz.sh --long [--runs N] [--time SECONDS] [--jobs N] [target...]
#       Each target to N executions or for SECONDS (with both: whichever comes
#       first; --runs alone is bounded by 6 hours), then the inputs that add
#       coverage merged into fuzz/corpus/<target>/ (libFuzzer -merge=1), and
#       one table of executions, exec/s, coverage (cov, ft) and time.
#
# --jobs runs that many targets at a time (default 1).
set -euo pipefail
cd "$(dirname "$0")/.."

allTargets=(lteConfRoundTrip jsonRestore dialerCmdLine routerRequests netconfFraming netconfHello netconfReply)
# Requests of the simulated router run to several kilobytes; the other inputs are small.
# routerRequests: 8 KB holds a dozen of the module's requests (~400 to 1,200 bytes
# each) and reaches every edge its seeds reach at 12 KB, where inputs of 16 long
# requests kept it under 1,000 exec/s. Measured on a 15-core machine with other
# builds running: 1,263 exec/s over 60 s from fuzz/corpus (587 before its checks
# were made incremental and its corpus lean); in a long run the rate settles near
# 850 as the corpus deepens: --long --runs 1000000 took 18 minutes (905 exec/s).
declare -A maxLen=([lteConfRoundTrip]=512 [jsonRestore]=1024 [dialerCmdLine]=256 [routerRequests]=8192)
longRunCapSeconds=21600

usage() {
  sed -n '/^#   scripts/,/^# --jobs/p' "$0" | sed 's/^# \{0,1\}//' >&2
  exit 2
}

mode=smoke
seconds=15
runs=
jobs=1
targets=()
while [ $# -gt 0 ]; do
  case $1 in
    --long) mode=long ;;
    --runs) runs=${2:?}; shift ;;
    --time) seconds=${2:?}; timeGiven=1; shift ;;
    --jobs) jobs=${2:?}; shift ;;
    -h | --help) usage ;;
    -*) echo "fuzz: unknown option $1" >&2; usage ;;
    *)
      if [ "$mode" = smoke ] && [ ${#targets[@]} -eq 0 ] && [[ $1 =~ ^[0-9]+$ ]]; then
        seconds=$1
      else
        targets+=("$1")
      fi
      ;;
  esac
  shift
done
[ ${#targets[@]} -gt 0 ] || targets=("${allTargets[@]}")
for target in "${targets[@]}"; do
  [[ " ${allTargets[*]} " == *" $target "* ]] || { echo "fuzz: no target $target (${allTargets[*]})" >&2; exit 2; }
done
for number in "$seconds" "$jobs" ${runs:+"$runs"}; do
  [[ $number =~ ^[1-9][0-9]*$ ]] || { echo "fuzz: $number is not a positive number" >&2; exit 2; }
done
if [ "$mode" = long ] && [ -n "$runs" ] && [ -z "${timeGiven:-}" ]; then
  seconds=$longRunCapSeconds
fi

build=build/fuzz
cmake --preset fuzz >/dev/null
mkdir -p "$build"
if ! cmake --build --preset fuzz -j "$(nproc)" >"$build/build.log" 2>&1; then
  grep -E "error|FAILED" "$build/build.log" | head -20 >&2
  echo "fuzz: the fuzz targets did not build (the whole log: $build/build.log)" >&2
  exit 1
fi
mkdir -p "$build/artifacts" "$build/results"

# Runs one target; writes "status runs exec/s cov ft seconds added" to its result file.
run_target() {
  local target=$1
  local work="$build/corpus/$target" seeds="fuzz/corpus/$target"
  local log="$build/fuzz-$target.log" result="$build/results/$target"
  local binary="$build/fuzz/qxfuzz_$target"
  mkdir -p "$work" "$seeds"
  local options=(-max_total_time="$seconds" -print_final_stats=1 -timeout=10 -max_len="${maxLen[$target]:-4096}"
    -artifact_prefix="$build/artifacts/$target-")
  [ -f "fuzz/$target.dict" ] && options+=(-dict="fuzz/$target.dict")
  [ -n "$runs" ] && options+=(-runs="$runs")
  local status=0 start=$SECONDS
  "$binary" "${options[@]}" "$work" "$seeds" >"$log" 2>&1 || status=$?
  local elapsed=$((SECONDS - start))
  local executions speed cov ft
  executions=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
  speed=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log")
  # The last status line ("#1048576 pulse cov: 437 ft: 559 ...") holds the coverage reached.
  local last
  last=$(grep -E '^#[0-9]+.* cov: ' "$log" | tail -1 || true)
  cov=$(sed -n 's/.* cov: \([0-9]*\).*/\1/p' <<<"$last")
  ft=$(sed -n 's/.* ft: \([0-9]*\).*/\1/p' <<<"$last")
  local added=-
  if [ "$mode" = long ] && [ "$status" -eq 0 ]; then
    local before after
    before=$(find "$seeds" -type f | wc -l)
    "$binary" -merge=1 -max_len="${maxLen[$target]:-4096}" "$seeds" "$work" >"$build/merge-$target.log" 2>&1 || status=$?
    after=$(find "$seeds" -type f | wc -l)
    added=$((after - before))
  fi
  echo "$status ${executions:-?} ${speed:-?} ${cov:-?} ${ft:-?} $elapsed $added" >"$result"
}

running=0
for target in "${targets[@]}"; do
  rm -f "$build/results/$target"
  run_target "$target" &
  running=$((running + 1))
  if [ "$running" -ge "$jobs" ]; then
    wait -n || true
    running=$((running - 1))
  fi
done
wait

failed=()
totalRuns=0
if [ "$mode" = long ]; then
  printf '%-18s %12s %8s %6s %7s %7s %6s\n' target executions exec/s cov ft seconds added
fi
for target in "${targets[@]}"; do
  read -r status executions speed cov ft elapsed added <"$build/results/$target" || status=1
  if [ "$status" -ne 0 ]; then
    failed+=("$target")
    echo "fuzz $target: FAILED (exit $status), see $build/fuzz-$target.log"
    grep -E "fuzz check failed|ERROR: |SUMMARY: |inconsistent router" "$build/fuzz-$target.log" | head -5 || true
    continue
  fi
  [[ $executions =~ ^[0-9]+$ ]] && totalRuns=$((totalRuns + executions))
  if [ "$mode" = long ]; then
    printf '%-18s %12s %8s %6s %7s %7s %6s\n' "$target" "$executions" "$speed" "$cov" "$ft" "$elapsed" "$added"
  else
    echo "fuzz $target: $executions executions, $speed exec/s in ${seconds}s"
  fi
done

if [ ${#failed[@]} -gt 0 ]; then
  echo "fuzz: ${#failed[@]} of ${#targets[@]} targets FAILED: ${failed[*]}"
  exit 1
fi
echo "fuzz: ${#targets[@]} targets passed, $totalRuns executions in all"
