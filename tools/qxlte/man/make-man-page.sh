#!/usr/bin/env bash
# Writes qxlte's man page: help2man reads the main --help and --version, and
# the commands' sections come from the command table (qxlte --man-include).
# Usage: make-man-page.sh QXLTE OUTPUT
set -euo pipefail
qxlte=$1
output=$2
include=$(mktemp)
trap 'rm -f "$include"' EXIT
"$qxlte" --man-include >"$include"
help2man --no-info --section 1 --name "command-line agent of the LTE module" \
  --include "$include" --output "$output" "$qxlte"
