#!/usr/bin/env bash
# Checks that the C and C++ sources are as clang-format (the repository's
# .clang-format) writes them; prints the files that are not.
#
#   check-format.sh [source-dir]     (default: this checkout)
set -euo pipefail
source=${1:-$(dirname "$0")/..}
cd "$source"
command -v clang-format >/dev/null || { echo "check-format: clang-format is not installed"; exit 2; }

# The tracked sources; outside a git checkout, every source but the build trees.
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  mapfile -t files < <(git ls-files -- '*.c' '*.cpp' '*.h' '*.hpp')
else
  mapfile -t files < <(find . -path ./build -prune -o -type f \( -name '*.c' -o -name '*.cpp' -o -name '*.h' -o -name '*.hpp' \) -print)
fi
[ ${#files[@]} -gt 0 ] || { echo "check-format: no sources found in $PWD"; exit 2; }

existing=()
for file in "${files[@]}"; do
  # A file deleted in the work tree but still in the index is not ours to check.
  [ -f "$file" ] && existing+=("$file")
done
# One run for all files; each misformatted place is reported as FILE:LINE:COL: error.
report=$(clang-format --dry-run --Werror "${existing[@]}" 2>&1) && status=0 || status=$?
if [ $status -ne 0 ]; then
  unformatted=$(echo "$report" | sed -n 's/^\([^:]*\):[0-9]*:[0-9]*: error:.*/\1/p' | sort -u)
  echo "not formatted as .clang-format says (clang-format -i FILE):"
  echo "${unformatted:-$report}" | sed 's/^/  /'
  exit 1
fi
echo "check-format: ${#existing[@]} files formatted"
