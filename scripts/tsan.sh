#!/usr/bin/env bash
# Builds the ThreadSanitizer preset (module, agent core, simulated router and
# the stress tests, all instrumented) and runs the stress tests, where the
# configuration path, the event loop and a reader of the eSIM switch meet in
# the module, and the agent core's logging tests, where lines are printed
# while other threads change the sink and the thresholds without a lock. The
# first report ends the run with exit code 66.
set -euo pipefail
cd "$(dirname "$0")/.."

cmake --preset tsan >/dev/null
cmake --build --preset tsan -j "$(nproc)" >/dev/null

log=build/tsan/stress.log
status=0
export TSAN_OPTIONS="halt_on_error=1 exitcode=66 second_deadlock_stack=1 ${TSAN_OPTIONS:-}"
{
  build/tsan/tests/stress/stress_test --gtest_filter='StressAgainstSimulatedRouter.*' &&
    build/tsan/tests/agentcore/agentcore_test --gtest_filter='LogSinkChange.*:LogThreshold.*:LogSink.*:FlexLog.*'
} >"$log" 2>&1 || status=$?

reports=$(grep -c "WARNING: ThreadSanitizer" "$log" || true)
if [ "$status" -ne 0 ]; then
  grep -E "WARNING: ThreadSanitizer|SUMMARY: ThreadSanitizer|\[  FAILED  \]|Failure" "$log" | head -20 || true
  echo "tsan: FAILED (exit $status, $reports ThreadSanitizer reports), see $log"
  exit 1
fi
tests=$(sed -n 's/^\[  PASSED  \] \([0-9]*\) tests\?\./\1/p' "$log" | awk '{ sum += $1 } END { print sum }')
echo "tsan: ${tests:-?} stress and logging tests passed, 0 ThreadSanitizer reports"
