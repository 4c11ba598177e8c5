#!/usr/bin/env bash
# Builds the project and runs the whole test suite: the normal build (its ctest
# cases include the module's binary interface, the format check and the
# install checks), the lint preset (clang-tidy), the AddressSanitizer + UndefinedBehaviorSanitizer build, the
# test programs under valgrind memcheck (ctest label valgrind), the
# ThreadSanitizer stress, a short fuzz run, the mipsel cross-build with its
# tests under qemu-user and the mips64el one with the module's own tests.
# Installs what it needs (apt-get; sudo when not root).
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh

jobs=$(nproc)
results=()
step() {
  local name=$1
  shift
  echo
  echo "==== $name"
  local start=$SECONDS
  "$@"
  results+=("$name: ok ($((SECONDS - start)) s)")
}

build_and_test() {
  cmake --preset "$1" >/dev/null
  cmake --build --preset "$1" -j "$jobs"
  ctest --preset "$1" -j "$jobs"
}

lint() {
  cmake --preset lint >/dev/null
  cmake --build --preset lint -j "$jobs"
}

step "tests (default build)" build_and_test default
step "lint (clang-tidy on every source and the tree's headers)" lint
step "tests (ASan + UBSan)" build_and_test asan
step "valgrind memcheck" ctest --preset valgrind -j "$jobs"
step "ThreadSanitizer stress" scripts/tsan.sh
step "fuzz smoke" scripts/fuzz.sh --jobs 4 "${QX_FUZZ_SECONDS:-12}"
step "mipsel cross-build under qemu-user" scripts/cross-mips.sh mipsel
step "mips64el cross-build, the module's tests under qemu-user" scripts/cross-mips.sh mips64el --module-tests

echo
echo "==== summary"
printf '%s\n' "${results[@]}"
echo "all test steps passed"
