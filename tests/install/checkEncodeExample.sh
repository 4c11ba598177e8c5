#!/usr/bin/env bash
# Runs the README's "Encoding an LteConf" lines as they stand against a scratch
# installation (its qxlte on PATH, its pkg-config file found) in a state
# directory of their own, and checks that the configuration was stored: what
# "qxlte show" restores from it. Skipped (77) without protoc-c.
set -euo pipefail
build=${1:?usage: checkEncodeExample.sh BUILD-DIR SOURCE-DIR}
source=${2:?usage: checkEncodeExample.sh BUILD-DIR SOURCE-DIR}
command -v protoc-c >/dev/null || { echo "no protoc-c (protobuf-c-compiler): skipped"; exit 77; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
unset LD_LIBRARY_PATH

cmake --install "$build" --prefix "$work/prefix" >/dev/null
pcdir=$(dirname "$(find "$work/prefix" -name qxctrllte.pc)")

# The indented block of the subsection, its four spaces taken off.
lines=$(sed -n '/^### Encoding an `LteConf`$/,/^#/p' "$source/README.md" |
  awk '/^    / { taken = 1; print substr($0, 5); next } taken { exit }')
grep -q 'protoc-c --encode' <<<"$lines" || { echo "README.md: no protoc-c --encode block under 'Encoding an LteConf'"; exit 1; }

mkdir "$work/run"
if ! output=$(cd "$work/run" && PATH=$work/prefix/bin:$PATH PKG_CONFIG_PATH=$pcdir QXLTE_STATE_DIR=$work/state \
  bash -euo pipefail -c "$lines" 2>&1); then
  echo "the README's lines failed:"
  echo "$lines"
  echo "--- their output"
  echo "$output"
  exit 1
fi
echo "$output" | head -3

# The text's configuration, as the stored object restores to it.
expected='"restores":{"type":"single-PDN","enable":true,"apn":"cmnet"}'
shown=$(QXLTE_STATE_DIR=$work/state "$work/prefix/bin/qxlte" show --json 2>/dev/null)
grep -qF "$expected" <<<"$shown" || { echo "qxlte show does not restore $expected:"; echo "$shown"; exit 1; }
echo "stored and restored: $expected"
