#!/usr/bin/env bash
# An OpenSSH server for tests, on 127.0.0.1 only, with everything it needs in
# one folder: its config, host key, the client's key and authorized_keys, a
# known_hosts file for the client, the log, and the simulated router's state.
# Its netconf subsystem is qxcomware-sim. It runs as the calling user (root
# logs in by key only) and is stopped by pid, with every process under it.
#
#   sshd-fixture.sh start DIR --server PATH [--owner PID] [-- SERVER-ARGS...]
#       Prints the port once the server listens. With --owner the server is
#       stopped also when process PID ends (a test that crashed).
#   sshd-fixture.sh stop DIR
#
# Files in DIR: client_key (identity), known_hosts, router.json (state file),
# server.log (qxcomware-sim's standard error), sshd.log.
set -euo pipefail

sshd_bin=/usr/sbin/sshd
start_attempts=20
listen_wait_steps=100 # of 0.05 s
stop_wait_steps=60    # of 0.05 s

die() {
  echo "sshd-fixture: $*" >&2
  exit 1
}

usage() {
  sed -n '9,12p' "$0" | sed 's/^# \{0,1\}//' >&2
  exit 2
}

# Prints the state letter of process PID ("" when it is gone).
process_state() {
  local line
  read -r line 2>/dev/null <"/proc/$1/stat" || return 0
  line=${line##*) }
  echo "${line%% *}"
}

alive() {
  local state
  state=$(process_state "$1")
  [ -n "$state" ] && [ "$state" != Z ]
}

# Prints the pids of every process below PID.
descendants() {
  local -A parent_of=()
  local stat line pid rest
  for stat in /proc/[0-9]*/stat; do
    read -r line 2>/dev/null <"$stat" || continue
    pid=${line%% *}
    rest=${line##*) }
    rest=${rest#* }
    parent_of[$pid]=${rest%% *}
  done
  local frontier=("$1") next child
  while [ ${#frontier[@]} -gt 0 ]; do
    next=()
    for pid in "${frontier[@]}"; do
      for child in "${!parent_of[@]}"; do
        if [ "${parent_of[$child]}" = "$pid" ]; then
          echo "$child"
          next+=("$child")
        fi
      done
    done
    frontier=("${next[@]+"${next[@]}"}")
  done
}

# Ends PID and everything below it: TERM, then KILL for whatever stays.
stop_tree() {
  local root=$1 pids pid step
  pids=("$root" $(descendants "$root"))
  kill -TERM "${pids[@]}" 2>/dev/null || true
  for ((step = 0; step < stop_wait_steps; step++)); do
    local left=()
    for pid in "${pids[@]}"; do
      alive "$pid" && left+=("$pid")
    done
    [ ${#left[@]} -eq 0 ] && return 0
    sleep 0.05
  done
  kill -KILL "${pids[@]}" 2>/dev/null || true
}

write_config() {
  local dir=$1 port=$2 server=$3
  shift 3
  local command="$server --state $dir/router.json"
  [ $# -gt 0 ] && command+=" $*"
  cat >"$dir/sshd_config" <<EOF
ListenAddress 127.0.0.1:$port
HostKey $dir/host_key
PidFile $dir/sshd.pidfile
AuthorizedKeysFile $dir/authorized_keys
AuthenticationMethods publickey
PubkeyAuthentication yes
PasswordAuthentication no
KbdInteractiveAuthentication no
PermitRootLogin prohibit-password
AllowUsers $(id -un)
UsePAM no
StrictModes no
PermitTTY no
X11Forwarding no
AllowTcpForwarding no
AllowAgentForwarding no
PrintMotd no
MaxStartups 100
LogLevel INFO
Subsystem netconf $command 2>>$dir/server.log
EOF
}

start() {
  local dir="" server="" owner=""
  [ $# -ge 1 ] || usage
  dir=$1
  shift
  while [ $# -gt 0 ]; do
    case $1 in
    --server) server=${2:?}; shift 2 ;;
    --owner) owner=${2:?}; shift 2 ;;
    --) shift; break ;;
    *) usage ;;
    esac
  done
  [ -x "$sshd_bin" ] || die "$sshd_bin is missing (package openssh-server)"
  [ -n "$server" ] || usage
  mkdir -p "$dir"
  dir=$(cd "$dir" && pwd)
  server=$(cd "$(dirname "$server")" && pwd)/$(basename "$server")
  [ -x "$server" ] || die "no server program $server"
  [ -e "$dir/sshd.pid" ] && die "$dir already has a running fixture"

  # The privilege separation directory sshd wants when it runs as root.
  if [ "$(id -u)" -eq 0 ] && [ ! -d /run/sshd ]; then
    mkdir -p -m 0755 /run/sshd
  fi
  rm -f "$dir/host_key" "$dir/host_key.pub" "$dir/client_key" "$dir/client_key.pub"
  ssh-keygen -q -t ed25519 -N '' -C qx-fixture-host -f "$dir/host_key"
  ssh-keygen -q -t ed25519 -N '' -C qx-fixture-client -f "$dir/client_key"
  cp "$dir/client_key.pub" "$dir/authorized_keys"
  : >"$dir/server.log"

  local attempt port pid step
  for ((attempt = 0; attempt < start_attempts; attempt++)); do
    port=$((20000 + RANDOM % 40000))
    write_config "$dir" "$port" "$server" "$@"
    : >"$dir/sshd.log"
    "$sshd_bin" -D -f "$dir/sshd_config" -E "$dir/sshd.log" </dev/null >/dev/null 2>&1 &
    pid=$!
    for ((step = 0; step < listen_wait_steps; step++)); do
      if grep -q "Server listening on 127.0.0.1 port $port" "$dir/sshd.log"; then
        echo "$pid" >"$dir/sshd.pid"
        echo "[127.0.0.1]:$port $(cut -d' ' -f1,2 "$dir/host_key.pub")" >"$dir/known_hosts"
        if [ -n "$owner" ]; then
          start_watchdog "$dir" "$owner" "$pid"
        fi
        echo "$port"
        return 0
      fi
      alive "$pid" || break
      sleep 0.05
    done
    alive "$pid" && stop_tree "$pid"
    # Another process has the port: try the next one; anything else is fatal.
    grep -q "Address already in use" "$dir/sshd.log" || die "sshd did not start: $(cat "$dir/sshd.log")"
  done
  die "no free port after $start_attempts attempts"
}

# Stops the server when the owner process ends before it has done so itself.
start_watchdog() {
  local dir=$1 owner=$2 pid=$3
  (
    while alive "$owner" && alive "$pid"; do
      sleep 0.5
    done
    alive "$pid" && stop_tree "$pid"
    rm -f "$dir/sshd.pid" "$dir/watchdog.pid"
  ) </dev/null >/dev/null 2>&1 &
  echo $! >"$dir/watchdog.pid"
}

stop() {
  [ $# -eq 1 ] || usage
  local dir=$1 pid
  if [ -f "$dir/watchdog.pid" ]; then
    pid=$(cat "$dir/watchdog.pid")
    alive "$pid" && stop_tree "$pid"
    rm -f "$dir/watchdog.pid"
  fi
  if [ -f "$dir/sshd.pid" ]; then
    pid=$(cat "$dir/sshd.pid")
    alive "$pid" && stop_tree "$pid"
    rm -f "$dir/sshd.pid"
  fi
  rm -f "$dir/sshd.pidfile"
}

[ $# -ge 1 ] || usage
command=$1
shift
case $command in
start) start "$@" ;;
stop) stop "$@" ;;
*) usage ;;
esac
