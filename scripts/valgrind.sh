#!/usr/bin/env bash
# Runs every test program of a built test tree under valgrind memcheck: a
# definite or indirect leak, an invalid read or write, or a use of an
# uninitialised value fails the run, as does a failing test. The programs run
# side by side, one valgrind each, in their ctest working directories.
#
#   scripts/valgrind.sh [build-dir]     (default build/default, built with tests)
set -euo pipefail
cd "$(dirname "$0")/.."

build=${1:-build/default}
if [ ! -f "$build/CTestTestfile.cmake" ]; then
  echo "valgrind: $build holds no built test tree (cmake --preset default && cmake --build --preset default)"
  exit 2
fi
command -v valgrind >/dev/null || { echo "valgrind: valgrind is not installed"; exit 2; }
build=$(cd "$build" && pwd)

# Programs and tests left out, with the reason; a filter is a gtest filter.
declare -A skipProgram=(
  [qxstress_test]="its stress and soak loops are sized for native speed (minutes under valgrind, which runs one thread at a time); they run under ThreadSanitizer (scripts/tsan.sh) and in the AddressSanitizer suite, whose leak check covers the same paths"
)
declare -A gtestFilter=(
  [qxagentcore_tests]="-ExecCmd.FailuresReturnZeroWithErrno"
)
declare -A filterReason=(
  [qxagentcore_tests]="valgrind turns posix_spawn into fork and exec, so a command that cannot be started exits 127 (ECHILD) instead of failing the spawn with ENOENT as it does natively"
)

valgrindArgs=(--leak-check=full --errors-for-leak-kinds=definite,indirect --show-leak-kinds=definite,indirect
              --error-exitcode=99 --suppressions="$PWD/scripts/valgrind.supp" --num-callers=30)

logs="$build/valgrind"
rm -rf "$logs"
mkdir -p "$logs"

mapfile -t programs < <(ctest --test-dir "$build" -N -V 2>/dev/null |
  sed -n 's/^[0-9]*: Test command: \([^ ]*\).*/\1/p' | sort -u | while read -r program; do
    # Test programs only (ELF), not the scripts ctest also runs.
    [ -x "$program" ] && head -c 4 "$program" | grep -q "ELF" && echo "$program"
  done)

run=()
for program in "${programs[@]}"; do
  name=$(basename "$program")
  if [ -n "${skipProgram[$name]:-}" ]; then
    echo "valgrind: skipping $name: ${skipProgram[$name]}"
    continue
  fi
  if [ -n "${gtestFilter[$name]:-}" ]; then
    echo "valgrind: $name without ${gtestFilter[$name]#-}: ${filterReason[$name]}"
  fi
  run+=("$program")
done

# One program under valgrind in its ctest working directory; its exit status
# (99: memcheck errors, else the program's own) goes to <name>.status.
runOne() {
  local program=$1 name filter status=0
  name=$(basename "$program")
  filter=${gtestFilter[$name]:-}
  (cd "$(dirname "$program")" &&
    valgrind "${valgrindArgs[@]}" --log-file="$logDir/$name.valgrind" "$program" \
      ${filter:+"--gtest_filter=$filter"} >"$logDir/$name.out" 2>&1) || status=$?
  echo "$status" >"$logDir/$name.status"
}

logDir=$logs
for program in "${run[@]}"; do
  runOne "$program" &
  while [ "$(jobs -rp | wc -l)" -ge "$(nproc)" ]; do
    wait -n || true
  done
done
wait

failed=0
for program in "${run[@]}"; do
  name=$(basename "$program")
  status=$(cat "$logs/$name.status")
  if [ "$status" -eq 0 ]; then
    echo "valgrind $name: clean"
  else
    failed=$((failed + 1))
    what="tests failed"
    [ "$status" -eq 99 ] && what="memcheck errors"
    echo "valgrind $name: FAILED ($what), see $logs/$name.valgrind and $logs/$name.out"
    grep -E "^==[0-9]+== (Invalid|Conditional|Use of|Syscall|Mismatched|[0-9,]+ bytes in)" "$logs/$name.valgrind" | head -5 || true
  fi
done

if [ "$failed" -gt 0 ]; then
  echo "valgrind: $failed of ${#run[@]} test programs FAILED"
  exit 1
fi
echo "valgrind: ${#run[@]} test programs clean (no leaks, no invalid accesses, all tests passed)"
