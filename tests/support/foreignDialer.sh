#!/bin/sh
# A process of the machine, outside every test's namespace, whose command line
# holds ECM_DEMO: started before the tests that scan the process table and
# looked at after them. A scan that reached the machine's process table would
# have ended it.
#
#   foreignDialer.sh start DIR      start it (DIR/pid names it)
#   foreignDialer.sh survived DIR   fail unless it still runs; then end it
set -eu

action=$1
dir=$2
marker=ECM_DEMO
# Seconds it sleeps: bounds one left behind by an interrupted run.
lifetime=1800
program=$dir/$marker
expected="$program $lifetime "

# Whether pid $1 is the process this script started in $dir.
is_ours() {
  [ -r "/proc/$1/cmdline" ] && [ "$(tr '\0' ' ' <"/proc/$1/cmdline" 2>/dev/null)" = "$expected" ]
}

case $action in
start)
  mkdir -p "$dir"
  if [ -f "$dir/pid" ] && is_ours "$(cat "$dir/pid")"; then
    kill "$(cat "$dir/pid")" # an interrupted run's
  fi
  rm -f "$dir/pid"
  ln -sf /bin/sleep "$program"
  "$program" "$lifetime" </dev/null >/dev/null 2>&1 &
  pid=$!
  echo "$pid" >"$dir/pid"
  tries=0
  until is_ours "$pid"; do
    tries=$((tries + 1))
    if [ "$tries" -gt 100 ]; then
      echo "foreign dialer: $program (pid $pid) never showed its command line"
      exit 1
    fi
    sleep 0.05
  done
  echo "foreign dialer: pid $pid, command line '$expected'"
  ;;
survived)
  pid=$(cat "$dir/pid" 2>/dev/null || true)
  if [ -z "$pid" ]; then
    echo "foreign dialer: FAILED: $dir/pid is missing (was the start case run?)"
    exit 1
  fi
  if ! is_ours "$pid"; then
    echo "foreign dialer: FAILED: pid $pid ('$expected'), started before the tests, was ended while they ran"
    exit 1
  fi
  kill "$pid"
  rm -f "$dir/pid"
  echo "foreign dialer: pid $pid outlived the tests that scan the process table"
  ;;
*)
  echo "usage: foreignDialer.sh start|survived DIR" >&2
  exit 2
  ;;
esac
