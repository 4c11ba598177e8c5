#!/usr/bin/env bash
# Builds qxlte's man page the way the build does and checks that roff takes
# it without a warning and that it names every command and every option the
# help texts list.
# Usage: check-man-page.sh QXLTE MAKE_MAN_PAGE
set -euo pipefail
qxlte=$1
make_man_page=$2
# shellcheck source=helpWords.sh
source "$(dirname "$0")/helpWords.sh"
command -v help2man >/dev/null || { echo "no help2man: scripts/install-deps.sh installs it"; exit 1; }
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
"$make_man_page" "$qxlte" "$dir/qxlte.1"

failed=0
warnings=$(LC_ALL=C groff -man -ww -z "$dir/qxlte.1" 2>&1 || true)
if [ -n "$warnings" ]; then
  echo "roff warns about the man page:"
  echo "$warnings"
  failed=1
fi
LC_ALL=C groff -man -Tascii -P-cbou "$dir/qxlte.1" >"$dir/page.txt" 2>/dev/null
grep -q '^COMMANDS' "$dir/page.txt" || { echo "no COMMANDS section"; failed=1; }

commands=$(help_commands)
[ -n "$commands" ] || { echo "qxlte --help lists no command"; exit 1; }
while read -r command; do
  if ! grep -qF "qxlte $command" "$dir/page.txt"; then
    echo "the man page does not name the command '$command'"
    failed=1
  fi
  for option in $(help_options "$command" "Options:"); do
    grep -qE -- "(^|[^a-z-])$option([^a-z-]|\$)" "$dir/page.txt" ||
      { echo "the man page lacks '$command $option'"; failed=1; }
  done
done <<<"$commands"
for option in $(help_options "" "Global options"); do
  grep -qE -- "(^|[^a-z-])$option([^a-z-]|\$)" "$dir/page.txt" ||
    { echo "the man page lacks the global option '$option'"; failed=1; }
done
[ "$failed" = 0 ] && echo "the man page names all $(wc -l <<<"$commands") commands and their options"
exit "$failed"
