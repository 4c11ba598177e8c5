#!/usr/bin/env bash
# Installs the build into scratch prefixes and builds and runs the README's
# agent against them both ways, as an agent would: with pkg-config, and as a
# CMake project with find_package(qxctrllte CONFIG). The CMake way uses a
# prefix with only the "module" component installed, which must hold the
# library, its headers, the .proto, the pkg-config and CMake files and nothing
# of the development stand-ins.
set -euo pipefail
build=${1:?usage: checkInstall.sh BUILD-DIR SOURCE-DIR}
source=${2:?usage: checkInstall.sh BUILD-DIR SOURCE-DIR}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cmake --install "$build" --prefix "$work/full" >/dev/null
cmake --install "$build" --prefix "$work/module" --component module >/dev/null

# The agent prints its result and the stored layer-3 object.
checkAgent() {
  local how=$1 output
  output=$("$2" 2>/dev/null)
  echo "$how: $output"
  case "$output" in
    "apply: 0, "*'"carrier": "cmcc"'*) ;;
    *) echo "$how: unexpected output from the agent built against the installed copy"; exit 1 ;;
  esac
}

# The module component: exactly these files (paths relative to the prefix).
libdir=$(cd "$work/full" && dirname "$(find . -name 'libqxctrllte.so' | sed 's|^\./||')")
expected=(
  "$libdir/libqxctrllte.so" "$libdir/libqxctrllte.so.1" "$libdir/pkgconfig/qxctrllte.pc"
  "$libdir/cmake/qxctrllte/qxctrllteConfig.cmake" "$libdir/cmake/qxctrllte/qxctrllteConfigVersion.cmake"
  "$libdir/cmake/qxctrllte/qxctrllteTargets.cmake" share/qxctrllte/quorvexMsg.proto
  include/qxctrllte/qxCtrlLte.h include/qxctrllte/quorvexMsg.pb-c.h
)
installed=$(cd "$work/module" && find . \( -type f -o -type l \) | sed 's|^\./||' | sort)
missing=0
for file in "${expected[@]}"; do
  echo "$installed" | grep -qxF "$file" || { echo "module component: $file missing"; missing=1; }
done
# Nothing of the stand-ins: no agent core or simulator library, no program, and
# of the platform headers only those the module's interface includes.
standins=$(echo "$installed" | grep -E "(libqxagentcore|libqxcomwaresim|^bin/|quorvexComwareChannel\.h|quorvexNetconfSsh\.h|quorvexAgentCore\.h)" || true)
if [ -n "$standins" ]; then
  echo "module component holds stand-ins:"
  echo "$standins"
  missing=1
fi
[ $missing -eq 0 ] || exit 1
echo "module component: $(echo "$installed" | wc -l) files, no stand-ins"

# pkg-config, on the whole installation (the stand-in agent core provides the
# QX_ services, the simulator library the router behind its channel, linked
# although the agent names nothing of it); the agent links json-c itself.
export PKG_CONFIG_PATH=$work/full/$libdir/pkgconfig
mkdir "$work/pc" && cd "$work/pc"
protoc-c --c_out=. -I"$(pkg-config --variable=protodir qxctrllte)" quorvexMsg.proto
fulllib=$(pkg-config --variable=libdir qxctrllte)
cc -std=c11 -Wall -Werror "$source/tests/install/agentExample.c" quorvexMsg.pb-c.c \
  $(pkg-config --cflags --libs qxctrllte json-c) -lqxagentcore -Wl,--no-as-needed -lqxcomwaresim -Wl,--as-needed \
  -lprotobuf-c -rdynamic -Wl,-rpath,"$fulllib" -o agent
checkAgent pkg-config ./agent

# The CMake package, from the module component alone; the QX_ services and
# the simulated router from the stand-ins of the whole installation.
unset PKG_CONFIG_PATH
cmake -S "$source/tests/install/cmake-agent" -B "$work/cm" -G Ninja -DCMAKE_PREFIX_PATH="$work/module" \
  -DQX_AGENT_CORE="$fulllib/libqxagentcore.so" -DQX_AGENT_DEVICE="$fulllib/libqxcomwaresim.so" >/dev/null
cmake --build "$work/cm" >/dev/null
checkAgent "find_package(qxctrllte)" "$work/cm/agent"
