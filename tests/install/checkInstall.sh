#!/usr/bin/env bash
# Installs the build into scratch prefixes (temporary directories, which the
# dynamic loader does not search) and checks what a user gets there:
# - the "module" component holds the library, its headers, the .proto, the
#   pkg-config and CMake files and nothing of the development stand-ins;
# - the README's agent, its C example with the pkg-config commands and with
#   the CMakeLists.txt taken out of README.md as they stand, builds against
#   the whole installation and runs with no LD_LIBRARY_PATH;
# - an agent with an agent core of its own builds against the module
#   component alone (find_package with no component);
# - qxlte's man page and JSON schema are installed, and the installed qxlte's
#   --json output is what the schema says.
set -euo pipefail
build=${1:?usage: checkInstall.sh BUILD-DIR SOURCE-DIR}
source=${2:?usage: checkInstall.sh BUILD-DIR SOURCE-DIR}
here=$source/tests/install
readme=$source/README.md
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
unset LD_LIBRARY_PATH

cmake --install "$build" --prefix "$work/full" >/dev/null
cmake --install "$build" --prefix "$work/module" --component module >/dev/null

# The agent prints its result and the stored layer-3 object.
checkAgent() {
  local how=$1 output
  output=$("$2" 2>/dev/null) || { echo "$how: the agent failed: $output"; exit 1; }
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
# Nothing of the stand-ins: no agent core, NETCONF client or simulator library or their
# imported targets, no program, and of the platform headers only those the
# module's interface includes.
standins=$(echo "$installed" |
  grep -E "(libqxagentcore|libqxcomwaresim|libqxnetconfssh|Standins|^bin/|quorvexComwareChannel\.h|quorvexNetconfSsh\.h|quorvexAgentCore\.h)" ||
  true)
if [ -n "$standins" ]; then
  echo "module component holds stand-ins:"
  echo "$standins"
  missing=1
fi
[ $missing -eq 0 ] || exit 1
echo "module component: $(echo "$installed" | wc -l) files, no stand-ins"

# The README's snippets, from the section on linking an agent: the C example
# (the ```c block), the pkg-config commands (the indented block after "With
# pkg-config") and the CMakeLists.txt (the ```cmake block).
section=$(sed -n '/^## Linking an agent against the module$/,/^## /p' "$readme")
fenced() {
  awk -v open="\`\`\`$1" '$0 == open { inside = 1; next } inside && /^```$/ { exit } inside' <<<"$section"
}
pkgConfigCommands() {
  awk '/^```/ { fence = !fence; next }
       !fence && /With pkg-config/ { after = 1; next }
       after && !fence && /^    / { taken = 1; print substr($0, 5); next }
       taken { exit }' <<<"$section"
}
readmeC=$(fenced c)
readmeCmake=$(fenced cmake)
readmePkgConfig=$(pkgConfigCommands)
for part in readmeC readmeCmake readmePkgConfig; do
  [ -n "${!part}" ] || { echo "README.md: no $part snippet under 'Linking an agent against the module'"; exit 1; }
done
# agent.c: the README's apply() with a main that calls it.
{
  echo "$readmeC"
  cat "$here/agentMain.c"
} >"$work/agent.c"

# pkg-config, on the whole installation, the commands as the README gives them.
mkdir "$work/pc"
cp "$work/agent.c" "$work/pc/agent.c"
(cd "$work/pc" && PKG_CONFIG_PATH=$work/full/$libdir/pkgconfig bash -euo pipefail -c "$readmePkgConfig") ||
  { echo "the README's pkg-config commands failed:"; echo "$readmePkgConfig"; exit 1; }
checkAgent "pkg-config (README)" "$work/pc/agent"

# The README's CMakeLists.txt, on the whole installation.
mkdir "$work/cmake-src"
cp "$work/agent.c" "$work/cmake-src/agent.c"
echo "$readmeCmake" >"$work/cmake-src/CMakeLists.txt"
cmake -S "$work/cmake-src" -B "$work/cmake-build" -G Ninja -DCMAKE_PREFIX_PATH="$work/full" \
  -DCMAKE_C_FLAGS="-Wall -Werror" >/dev/null
cmake --build "$work/cmake-build" >/dev/null
checkAgent "find_package(qxctrllte COMPONENTS devel-standins) (README)" "$work/cmake-build/agent"

# The CMake package from the module component alone; the QX_ services and
# the simulated router from the stand-ins of the whole installation, by path,
# as an agent with its own agent core gives its own.
fulllib=$work/full/$libdir
cmake -S "$here/cmake-agent" -B "$work/cm" -G Ninja -DCMAKE_PREFIX_PATH="$work/module" \
  -DQX_AGENT_SOURCE="$work/agent.c" -DQX_AGENT_CORE="$fulllib/libqxagentcore.so" \
  -DQX_AGENT_DEVICE="$fulllib/libqxcomwaresim.so" >/dev/null
cmake --build "$work/cm" >/dev/null
checkAgent "find_package(qxctrllte), module component" "$work/cm/agent"

# qxlte's man page and the JSON schema of its --json output.
schema=$work/full/share/doc/qxlte/qxlte-json.schema.json
for file in "$work/full/share/man/man1/qxlte.1" "$schema"; do
  [ -f "$file" ] || { echo "not installed: ${file#"$work/full/"}"; exit 1; }
done
python3 -c 'import json, sys; json.load(open(sys.argv[1], encoding="utf-8"))' "$schema" ||
  { echo "the installed schema is not JSON"; exit 1; }
# Each command's objects (the state carries over: a first apply, the same
# again, a refused request) against the schema; 1 is a failed operation,
# which prints its object all the same.
qxlte=$work/full/bin/qxlte
checks=(
  "requests:requests --readable"
  "apply:apply --enable --apn cmnet"
  "apply:apply --enable --apn cmnet"
  "monitor:monitor --count 2 --interval 10"
  "show:show"
  "apply:apply --disable --sim-faults fail-request=1"
  "modem:modem"
  "dialer:dialer list"
)
for check in "${checks[@]}"; do
  def=${check%%:*}
  read -ra args <<<"${check#*:}"
  status=0
  lines=$("$qxlte" --state-dir "$work/state" "${args[@]}" --json 2>/dev/null) || status=$?
  [ "$status" -le 1 ] || { echo "qxlte ${args[*]} --json: exit status $status"; exit 1; }
  "$here/validateJsonLines.py" "$schema" "$def" <<<"$lines" ||
    { echo "qxlte ${args[*]} --json: not what the installed schema says"; exit 1; }
done
echo "man page and JSON schema installed; ${#checks[@]} commands' --json output as the schema says"
