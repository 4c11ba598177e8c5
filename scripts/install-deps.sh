#!/usr/bin/env bash
# Installs the Debian packages the project builds and tests with.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config
  libjson-c-dev libprotobuf-c-dev protobuf-c-compiler libxml2-dev libevent-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  libssh-dev openssh-server openssh-client python3 python3-ncclient python3-jsonschema
  clang libclang-rt-14-dev clang-format clang-tidy valgrind
  usbutils procps strace time util-linux binutils
  help2man groff-base
  libyang2-tools libyuma-base
)
# Independent NETCONF clients for the interoperability tests; each test skips
# with its reason where its client cannot be installed.
optional_packages=(libnetconf2-dev yangcli)

missing=()
for pkg in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed" || missing+=("$pkg")
done
missing_optional=()
for pkg in "${optional_packages[@]}"; do
  dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed" || missing_optional+=("$pkg")
done
[ ${#missing[@]} -eq 0 ] && [ ${#missing_optional[@]} -eq 0 ] && exit 0

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
# Installing packages must not start system services (openssh-server would
# start an sshd on port 22): the tests start their own sshd on loopback.
policy=/usr/sbin/policy-rc.d
made_policy=""
if [ ! -e "$policy" ]; then
  printf '#!/bin/sh\nexit 101\n' | $sudo tee "$policy" >/dev/null
  $sudo chmod 755 "$policy"
  made_policy=1
fi
cleanup() { [ -z "$made_policy" ] || $sudo rm -f "$policy"; }
trap cleanup EXIT

# shellcheck source=apt-wait.sh
source "$(dirname "$0")/apt-wait.sh"
apt_get_update
[ ${#missing[@]} -eq 0 ] || apt_get_install -y -qq --no-install-recommends "${missing[@]}"
for pkg in "${missing_optional[@]}"; do
  apt_get_install -y -qq --no-install-recommends "$pkg" ||
    echo "install-deps: $pkg could not be installed; the tests that use it will say so and skip" >&2
done
