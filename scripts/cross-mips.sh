#!/usr/bin/env bash
# Cross-builds the project for one of the router's MIPS targets and runs the
# test suite under qemu-user: installs the cross compiler, the emulator and the
# target's libraries, builds the target's preset, runs ctest through the
# emulator, prints the module's stripped size on the host and the target and
# checks the target module's binary interface. Exits non-zero on any failure.
#
#   scripts/cross-mips.sh mipsel      32-bit, little endian (mipsel-linux-gnu)
#   scripts/cross-mips.sh mips64el    64-bit, little endian (mips64el-linux-gnuabi64)
#
# With --module-tests after the target only the module's own test areas are
# built and run: the whole suite under the emulator where time is short.
set -euo pipefail
cd "$(dirname "$0")/.."

# Debian architecture -> GNU triple; the preset, the toolchain file and the
# emulator are named after them.
declare -A triples=([mipsel]=mipsel-linux-gnu [mips64el]=mips64el-linux-gnuabi64)
arch=${1:-}
scope=${2:-all}
if [ -z "$arch" ] || [ -z "${triples[$arch]:-}" ] || [ $# -gt 2 ] ||
  { [ "$scope" != all ] && [ "$scope" != --module-tests ]; }; then
  (IFS='|' && echo "usage: $0 ${!triples[*]} [--module-tests]" >&2)
  exit 2
fi
triple=${triples[$arch]}
me="cross-$arch"

started=$SECONDS
host_arch=$(dpkg --print-architecture)
deps_root=/opt/qxctrllte-$arch-deps # the toolchain's QX_MIPS_DEPS_ROOT
build_dir=build/$arch

# Host tools: the cross compiler (with its binutils, C library and C++
# runtime under /usr/TRIPLE) and the user-mode emulator.
host_packages=("g++-$triple" "binutils-$triple" qemu-user)
# Target -dev packages installed side by side with the host's: a Multi-Arch
# "same" package must be at exactly the host's version (and so at the same
# version for every foreign architecture installed), so each is pinned to it
# (libc6 comes along as their dependency).
multiarch_packages=(libc6 libjson-c-dev libprotobuf-c-dev libgtest-dev libgmock-dev)
# These cannot be co-installed: libxml2's dependencies (liblzma5, and the C
# library -dev chain behind libicu-dev), libevent and libssh with its
# OpenSSL and Kerberos libraries are at other revisions for the MIPS targets
# than on the host. Their packages are unpacked into a private root that the
# toolchain file searches and the emulator's loader reads; nothing of the
# host's changes. libxml2 is pinned to the host's version; the others are
# the target archive's, within a Debian revision of the host's (the headers
# used are the host's).
unpacked_packages=(libxml2 libxml2-dev libicu72 liblzma5 zlib1g
  libevent-dev libevent-2.1-7 libevent-core-2.1-7 libevent-extra-2.1-7 libevent-pthreads-2.1-7
  libssh-dev libssh-4 libssl3 libgssapi-krb5-2 libkrb5-3 libk5crypto3 libkrb5support0 libcom-err2 libkeyutils1)

# Left out of the cross-build (QX_BUILD_TOOLS=OFF in the preset): the
# command-line agent builds and runs for the target, but its tests start it as
# a child process, which qemu-user cannot do for a target program without a
# binfmt handler.
left_out="tools/ and tests/qxlte/"
# The module's own test areas (its binary interface and the module-* suites on
# the fake agent core), the part run with --module-tests.
module_test_dirs=(tests/abi tests/module-*)

# Tests that cannot run under qemu-user: "ctest regex|why".
qemu_exclusions=(
  # qemu-user runs glibc's posix_spawn (clone with CLONE_VM|CLONE_VFORK) as a
  # plain fork, so the child's exec failure never reaches the parent: a
  # missing program reads as exit status 127 (ECHILD), not ENOENT.
  '^agentcore\.ExecCmd\.FailuresReturnZeroWithErrno$|posix_spawn under qemu-user cannot report an exec failure (ENOENT reads as exit status 127)'
  # Its lsusb stub is built for the target like everything else; without a
  # binfmt handler the host kernel cannot start a target child, so the TM22
  # is never seen.
  "^StressAgainstSimulatedRouter\\.ActivationsCallbacksAndEsimReadsRunConcurrently\$|starts a $arch lsusb stub, which qemu-user cannot run as a child without binfmt"
)
# The soak bounds the process's VmRSS, which under qemu-user is the
# emulator's: qemu-mips64el's own heap grows by about 2 MiB over the soak's
# 5000 cycles (its [heap], not the guest's mappings), past the bound, while
# the module's resident size stays flat natively and on mipsel.
if [ "$arch" = mips64el ]; then
  qemu_exclusions+=("^SoakOnSimulatedRouter\\.ResidentSizeStaysFlatOverManyActivationsAndCallbacks\$|its VmRSS is qemu-mips64el's, whose own heap grows past the bound")
fi

step="start"
phase_started=$SECONDS
phase_times=""
next_step() { # finishes the current phase and names the next one
  [ "$step" = "start" ] || phase_times+="${phase_times:+, }$step $((SECONDS - phase_started))s"
  step=$1
  phase_started=$SECONDS
}
report_failure() {
  local rc=$?
  [ $rc -eq 0 ] || echo "$me: FAILED during $step (exit $rc)"
}
trap report_failure EXIT

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
# shellcheck source=apt-wait.sh
source scripts/apt-wait.sh
apt_updated=0
apt_update() {
  if [ $apt_updated -eq 0 ]; then
    apt_get_update
    apt_updated=1
  fi
}
installed_version() { # package[:arch] -> version, empty when not installed
  dpkg-query -W -f='${Status} ${Version}\n' "$1" 2>/dev/null | sed -n 's/^install ok installed //p'
}
host_version() {
  local v
  v=$(installed_version "$1:$host_arch")
  [ -n "$v" ] || v=$(installed_version "$1")
  [ -n "$v" ] || { echo "$me: host package $1 is not installed (scripts/install-deps.sh)" >&2; exit 1; }
  echo "$v"
}

install_host_tools() {
  local missing=() pkg
  for pkg in "${host_packages[@]}"; do
    [ -n "$(installed_version "$pkg")" ] || missing+=("$pkg")
  done
  if [ ${#missing[@]} -gt 0 ]; then
    apt_update
    apt_get_install -y -qq --no-install-recommends "${missing[@]}"
  fi
}

install_multiarch_packages() {
  if ! dpkg --print-foreign-architectures | grep -qx "$arch"; then
    $sudo dpkg --add-architecture "$arch"
    apt_updated=0
  fi
  local wanted=() pkg version
  for pkg in "${multiarch_packages[@]}"; do
    version=$(host_version "$pkg")
    [ "$(installed_version "$pkg:$arch")" = "$version" ] || wanted+=("$pkg:$arch=$version")
  done
  if [ ${#wanted[@]} -gt 0 ]; then
    apt_update
    apt_get_install -y -qq --no-install-recommends "${wanted[@]}"
  fi
}

unpack_private_root() {
  local xml_version stamp pkg tmp deb
  xml_version=$(host_version libxml2-dev)
  stamp="libxml2=$xml_version ${unpacked_packages[*]}"
  [ "$(cat "$deps_root/.packages" 2>/dev/null)" = "$stamp" ] && return 0
  apt_update
  tmp=$(mktemp -d)
  chmod 755 "$tmp"
  ! id _apt >/dev/null 2>&1 || chown _apt "$tmp" # apt downloads as _apt
  local specs=()
  for pkg in "${unpacked_packages[@]}"; do
    case $pkg in
    libxml2 | libxml2-dev) specs+=("$pkg:$arch=$xml_version") ;;
    *) specs+=("$pkg:$arch") ;;
    esac
  done
  (cd "$tmp" && apt-get download -qq "${specs[@]}")
  $sudo rm -rf "$deps_root"
  $sudo mkdir -p "$deps_root"
  for deb in "$tmp"/*.deb; do
    $sudo dpkg-deb -x "$deb" "$deps_root"
  done
  rm -rf "$tmp"
  echo "$stamp" | $sudo tee "$deps_root/.packages" >/dev/null
}

stripped_size() { # strip-program library -> bytes of a stripped copy
  local copy
  copy=$(mktemp)
  "$1" --strip-all -o "$copy" "$2"
  stat -c %s "$copy"
  rm -f "$copy"
}

# The x86-64 module: the lead's release build when it exists, else a
# module-only build of the same type in a directory of our own.
host_module() {
  local module=build/default/src/libqxctrllte.so
  if [ ! -f "$module" ]; then
    local dir=build/mips-hostref
    cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQX_BUILD_TESTS=OFF -DQX_BUILD_TOOLS=OFF \
      >/dev/null
    cmake --build "$dir" --target qxctrllte >/dev/null
    module=$dir/src/libqxctrllte.so
  fi
  echo "$module"
}

next_step "install"
echo "== $arch: install cross compiler, qemu-user and target libraries"
scripts/install-deps.sh
install_host_tools
install_multiarch_packages
unpack_private_root

next_step "configure and build"
echo "== $arch: configure and build (left out: $left_out)"
cmake --preset "$arch" >/dev/null
if [ "$scope" = all ]; then
  cmake --build --preset "$arch" -j "$(nproc)"
else
  echo "building the module's own tests only: ${module_test_dirs[*]}"
  cmake --build --preset "$arch" -j "$(nproc)" --target qxctrllte "${module_test_dirs[@]/%//all}"
fi

next_step "tests under qemu-user"
echo "== $arch: test suite under qemu-user"
exclude_regex=""
for entry in "${qemu_exclusions[@]}"; do
  echo "excluded under qemu-user: ${entry%%|*} (${entry#*|})"
  exclude_regex+="${exclude_regex:+|}${entry%%|*}"
done
ctest_log=$build_dir/ctest-qemu.log
ctest_rc=0
if [ "$scope" = all ]; then
  ctest --preset "$arch" -j "$(nproc)" ${exclude_regex:+-E "$exclude_regex"} 2>&1 | tee "$ctest_log" || ctest_rc=$?
else
  : >"$ctest_log"
  for dir in "${module_test_dirs[@]}"; do # the preset names the whole tree; its options here
    ctest --test-dir "$build_dir/$dir" -j "$(nproc)" --output-on-failure --timeout 600 \
      ${exclude_regex:+-E "$exclude_regex"} 2>&1 | tee -a "$ctest_log" || ctest_rc=$?
  done
fi
failed=0 total=0
while read -r f t; do
  failed=$((failed + f)) total=$((total + t))
done < <(sed -n 's/.*tests passed, \([0-9]*\) tests\{0,1\} failed out of \([0-9]*\).*/\1 \2/p' "$ctest_log")
if [ "$total" -eq 0 ]; then
  echo "$me: ctest ran no test"
  ctest_rc=1
fi

next_step "module size"
echo "== $arch: module size, stripped"
target_module=$build_dir/src/libqxctrllte.so
x86_module=$(host_module)
echo "libqxctrllte.so stripped: x86-64 $(stripped_size strip "$x86_module") bytes," \
  "$arch $(stripped_size "$triple-strip" "$target_module") bytes"

next_step "module interface"
echo "== $arch: module interface"
# The check reads symbols with nm and readelf: use the target's binutils.
cross_bin=$(mktemp -d)
ln -s "$(command -v "$triple-nm")" "$cross_bin/nm"
ln -s "$(command -v "$triple-readelf")" "$cross_bin/readelf"
abi_rc=0
PATH="$cross_bin:$PATH" scripts/check-module-abi.sh "$target_module" || abi_rc=$?
rm -rf "$cross_bin"

next_step "summary"
elapsed=$((SECONDS - started))
echo "$me: ${elapsed}s ($phase_times), tests: $([ "$scope" = all ] && echo "the whole suite" || echo "the module's own"), ${#qemu_exclusions[@]} test(s) excluded under qemu-user," \
  "module interface $([ $abi_rc -eq 0 ] && echo ok || echo FAILED)"
echo "$arch: $((total - failed)) passed, $failed failed"
[ $ctest_rc -eq 0 ] && [ $abi_rc -eq 0 ]
