#!/usr/bin/env bash
# yangcli's own YANG parser (the one it compiles get-schema'd modules with)
# loads each module given, with no error or warning: yangcli in batch mode
# with no command loads its --module list and stops.
set -uo pipefail
yangcli=${1:?usage: yumaLoadsModules.sh YANGCLI MODPATH MODULE...}
modpath=${2:?usage: yumaLoadsModules.sh YANGCLI MODPATH MODULE...}
shift 2
args=()
for module in "$@"; do args+=("--module=$module"); done
# yangcli keeps its history and aliases under $HOME/.yuma: a home of its own.
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
# yangcli ends with an abort of its line editor when it has no terminal, so
# its status says nothing; its log says what it loaded.
log=$(HOME=$home timeout 30 "$yangcli" --batch-mode --modpath="$modpath" --log-level=debug "${args[@]}" </dev/null 2>&1)
status=0
for module in "$@"; do
  if ! grep -A1 -E "/$module(@[0-9-]+)?\.yang\$" <<<"$log" | grep -q "^ load OK"; then
    echo "yangcli did not load $module"
    status=1
  fi
done
problems=$(grep -E "^(Error|Warning):|: (error|warning)\(" <<<"$log" || true)
if [ -n "$problems" ]; then
  echo "yangcli reports:"
  echo "$problems"
  status=1
fi
[ $status -eq 0 ] && echo "yangcli loads $*"
exit $status
