#!/usr/bin/env bash
# The main job from a terminal: installs what the build needs, builds the
# command-line agent in the default preset and runs its demo, the road of one
# LTE configuration through the module on a simulated Comware router.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh

echo "== build (preset default)"
cmake --preset default >/dev/null
cmake --build --preset default --target qxlte

echo "== qxlte demo"
exec build/default/tools/qxlte/qxlte demo "$@"
