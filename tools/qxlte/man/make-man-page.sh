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
# The version alone: the whole --version line overflows the page's footer.
version=$("$qxlte" --version | sed -n '1s/^qxlte \([^ ]*\).*/\1/p')
help2man --no-info --section 1 --name "command-line agent of the LTE module" --version-string "$version" \
  --include "$include" --output "$output" "$qxlte"
