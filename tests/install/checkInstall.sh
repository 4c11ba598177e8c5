#!/usr/bin/env bash
# Installs the build into a scratch prefix and builds and runs a small C agent
# against it the way the README says: pkg-config for the module, protoc-c for
# the controller messages, the stand-in agent core for the QX_ services and the
# simulated router behind its channel.
set -euo pipefail
build=${1:?usage: checkInstall.sh BUILD-DIR SOURCE-DIR}
source=${2:?usage: checkInstall.sh BUILD-DIR SOURCE-DIR}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cmake --install "$build" --prefix "$work/prefix" >/dev/null
pc=$(find "$work/prefix" -name qxctrllte.pc)
export PKG_CONFIG_PATH=$(dirname "$pc")
libdir=$(pkg-config --variable=libdir qxctrllte)

cd "$work"
protoc-c --c_out=. -I"$(pkg-config --variable=protodir qxctrllte)" quorvexMsg.proto
cc -std=c11 -Wall -Werror "$source/tests/install/agentExample.c" quorvexMsg.pb-c.c \
  $(pkg-config --cflags --libs qxctrllte) -lqxagentcore -Wl,--no-as-needed -lqxcomwaresim -Wl,--as-needed \
  -lprotobuf-c -rdynamic -Wl,-rpath,"$libdir" -o agent
output=$(./agent 2>/dev/null)
echo "$output"
case "$output" in
  "apply: 0, "*'"carrier": "cmcc"'*) echo "installed copy: agent built and applied a configuration" ;;
  *) echo "unexpected output from the agent built against the installed copy"; exit 1 ;;
esac
