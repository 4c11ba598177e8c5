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
)

missing=()
for pkg in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed" || missing+=("$pkg")
done
[ ${#missing[@]} -eq 0 ] && exit 0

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
apt_get_install -y -qq --no-install-recommends "${missing[@]}"
