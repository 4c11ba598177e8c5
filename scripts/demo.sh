#!/usr/bin/env bash
# The main job from a terminal: installs what the build needs, builds the
# command-line agent in the default preset with its man page and bash
# completion (build/default/tools/qxlte/qxlte.1 and qxlte.bash) and runs its
# demo, the road of one LTE configuration through the module on a simulated
# Comware router.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh

echo "== build (preset default)"
cmake --preset default >/dev/null
cmake --build --preset default --target qxlte qxlte_man_page qxlte_bash_completion

echo "== qxlte demo"
exec build/default/tools/qxlte/qxlte demo "$@"
