#!/usr/bin/env bash
# Builds the benchmarks in a Release build (build/bench), runs every one of
# them and prints one table; bench/README.md says what each figure means.
# Nothing here passes or fails on a time: the figures are printed.
#
#   scripts/bench.sh            every benchmark
#   scripts/bench.sh netconf    the NETCONF round trips alone (their rows)
#
# Progress goes to standard error, the table to standard output; the raw
# results stay in build/bench/results, with the plot of the NETCONF round
# trips' spread beside the table (netconf-round-trips.svg).
set -euo pipefail
cd "$(dirname "$0")/.."

# What the benchmarks need besides the build: Google Benchmark, strace and
# procps (pgrep) for the dialer scan, time (peak resident size), binutils
# (strip, readelf), python3 for the table, and for the NETCONF round trip an
# SSH server and ncclient.
packages=(
  build-essential cmake ninja-build pkg-config
  libjson-c-dev libprotobuf-c-dev protobuf-c-compiler libxml2-dev libevent-dev libssh-dev
  libbenchmark-dev strace procps time binutils python3
  openssh-server openssh-client python3-ncclient
)
# Only the plot needs it: without it the table is printed all the same.
plot_packages=(python3-matplotlib)

build_dir=build/bench
results=$build_dir/results
fixture=""
server=""
python=/usr/bin/python3
netconf_runs=200
netconf_setups=15

note() { echo "bench: $*" >&2; }

install_packages() { # package...
  local missing=() pkg
  for pkg in "$@"; do
    dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed" || missing+=("$pkg")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  note "installing ${missing[*]}"
  local sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  export DEBIAN_FRONTEND=noninteractive
  # shellcheck source=apt-wait.sh
  source scripts/apt-wait.sh
  apt_get_update
  apt_get_install -y -qq --no-install-recommends "${missing[@]}" >&2
}

fixture_started=0
cleanup() {
  if [ "$fixture_started" -eq 1 ]; then
    scripts/sshd-fixture.sh stop "$fixture" || true
  fi
  if [ -n "$fixture" ]; then rm -rf "$fixture"; fi
}
trap cleanup EXIT

# Google Benchmark: five repetitions, their medians kept.
run_google_benchmark() { # name program
  note "running $2"
  "$build_dir/bench/$2" --benchmark_repetitions=5 --benchmark_report_aggregates_only=true \
    --benchmark_min_time=0.2 --benchmark_out_format=json --benchmark_out="$results/$1.json" \
    >"$results/$1.txt" 2>&1
}

# The scan ends every process named like the dialer that it sees: the
# benchmark makes a PID namespace of its own, where it sees only its own
# processes, and does not measure the scan (exit status 77) where it cannot.
run_dialer_scan() {
  note "running qxbench_dialer (about 2,000 sleeping processes)"
  local status=0
  "$build_dir/bench/qxbench_dialer" --sleepers 2000 --runs 21 --json "$results/dialer.json" \
    >"$results/dialer.txt" 2>"$results/dialer.err" || status=$?
  if [ "$status" -eq 77 ]; then
    note "$(cat "$results/dialer.err")"
  elif [ "$status" -ne 0 ]; then
    cat "$results/dialer.err" >&2
    return "$status"
  fi
}

stripped_size() { # strip-program library
  local copy
  copy=$(mktemp)
  "$1" --strip-all -o "$copy" "$2"
  stat -c %s "$copy"
  rm -f "$copy"
}

peak_rss_kib() { # command...
  local out
  out=$(mktemp)
  /usr/bin/time -f %M -o "$out" "$@" >/dev/null 2>&1
  tail -n 1 "$out"
  rm -f "$out"
}

build_type_of() { # build dir
  sed -n 's/^CMAKE_BUILD_TYPE:[A-Z]*=//p' "$1/CMakeCache.txt"
}

measure_footprint() {
  note "measuring the footprint"
  local module=$build_dir/src/libqxctrllte.so
  local mips_module=build/mipsel/src/libqxctrllte.so
  local mips_size=0 mips_build=""
  if [ -f "$mips_module" ] && command -v mipsel-linux-gnu-strip >/dev/null; then
    mips_size=$(stripped_size mipsel-linux-gnu-strip "$mips_module")
    mips_build=$(build_type_of build/mipsel)
  fi
  local needed
  needed=$(readelf -d "$module" | sed -n 's/.*Shared library: \[\(.*\)\]/"\1"/p' | paste -sd, -)
  local qxlte=$build_dir/tools/qxlte/qxlte demo_rss=0 version_rss=0
  if [ -x "$qxlte" ]; then
    demo_rss=$(peak_rss_kib "$qxlte" demo)
    version_rss=$(peak_rss_kib "$qxlte" --version)
  fi
  cat >"$results/footprint.json" <<EOF
{"x86_64_stripped": $(stripped_size strip "$module"), "x86_64_build": "$(build_type_of "$build_dir")",
 "mipsel_stripped": $mips_size, "mipsel_build": "$mips_build", "needed": [$needed],
 "demo_peak_rss_kib": $demo_rss, "version_peak_rss_kib": $version_rss}
EOF
}

netconf_pending() {
  note "NETCONF round trip not measured: $1"
  printf '{"pending": "%s"}\n' "$1" >"$results/netconf.json"
}

# The three clients take turns on the same served router (bench/README.md).
run_netconf_round_trip() {
  server=$build_dir/tools/qxcomware-sim/qxcomware-sim
  [ -x "$server" ] || { netconf_pending "no qxcomware-sim"; return 0; }
  [ -x /usr/sbin/sshd ] || { netconf_pending "no sshd"; return 0; }
  [ -x scripts/sshd-fixture.sh ] || { netconf_pending "no scripts/sshd-fixture.sh"; return 0; }
  local peers=()
  if "$python" -c 'import ncclient' 2>/dev/null; then
    peers=(--ncclient bench/ncclientRoundTrip.py --python "$python")
  else
    note "no python3-ncclient: the peer's figures are left out"
  fi
  note "running the NETCONF round trips: agent core, bare libssh floor, python3-ncclient, taking turns"
  # The router's state file is written and synced after every applied
  # request: on tmpfs that costs next to nothing and the clients' own times
  # show, on a disk it adds the disk's sync time to all.
  local fixture_parent=$build_dir
  [ -d /dev/shm ] && [ -w /dev/shm ] && fixture_parent=/dev/shm
  mkdir -p "$results/samples"
  run_netconf_clients "$fixture_parent" "$results/netconf.json" "" "${peers[@]}" --samples "$results/samples"
  # The refused edit again, against a router whose rpc-errors carry an
  # error-info of 800 characters more: the reply's reading on a long reply.
  note "running the refused edit against a router with a long error-info: agent core, bare libssh floor"
  run_netconf_clients "$fixture_parent" "$results/netconf-long-error-info.json" "long-error-info=800" \
    --kinds refused
}

run_netconf_clients() { # fixture-parent json misbehaviour [qxbench_netconf options...]
  local fixture_parent=$1 json=$2 misbehave=$3
  shift 3
  local server_args=()
  [ -n "$misbehave" ] && server_args=(-- --misbehave "$misbehave")
  fixture=$(mktemp -d "$fixture_parent/qxbench-sshd.XXXXXX")
  local port
  port=$(scripts/sshd-fixture.sh start "$fixture" --server "$server" --owner $$ "${server_args[@]}")
  fixture_started=1
  "$build_dir/bench/qxbench_netconf" --port "$port" --fixture "$fixture" --runs "$netconf_runs" \
    --setups "$netconf_setups" --floor "$build_dir/bench/qxbench_netconf_floor" "$@" \
    --json "$json" >"${json%.json}.txt"
  scripts/sshd-fixture.sh stop "$fixture"
  fixture_started=0
  rm -rf "$fixture"
  fixture=""
}

# The round trips' spread, from the samples the NETCONF run wrote; a plot
# that cannot be made is said so, and the table printed all the same.
plot_round_trips() { # title
  local svg=$results/netconf-round-trips.svg
  [ -d "$results/samples" ] || return 0
  if "$python" bench/plotRoundTrips.py "$results/samples" "$svg" --title "$1" 2>"$results/plot.err"; then
    note "plotted the round trips: $svg"
  else
    note "no plot of the round trips: $(tail -n 1 "$results/plot.err")"
  fi
}

machine_line() {
  local cpu
  cpu=$(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -n 1)
  echo "Machine: $(nproc) CPUs, ${cpu:-unknown CPU}, Linux $(uname -r) $(uname -m);" \
    "commit $(git rev-parse --short HEAD 2>/dev/null || echo unknown), $(date -u +%Y-%m-%d)"
}

install_packages "${packages[@]}"
install_packages "${plot_packages[@]}" || note "could not install ${plot_packages[*]}: no plot"
note "building $build_dir (Release)"
cmake --preset bench >/dev/null
cmake --build --preset bench -j "$(nproc)" >"$build_dir/build.log" 2>&1 ||
  { cat "$build_dir/build.log" >&2; exit 1; }
rm -rf "$results"
mkdir -p "$results"

if [ "${1:-}" != netconf ]; then
  run_google_benchmark module qxbench_module
  run_google_benchmark agentcore qxbench_agentcore
  run_dialer_scan
  measure_footprint
fi
run_netconf_round_trip

machine=$(machine_line)
plot_round_trips "${machine#Machine: }"
echo "$machine"
echo
"$python" bench/benchTable.py "$results" | tee "$results/table.md"
