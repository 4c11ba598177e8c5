#!/usr/bin/env bash
# Builds qxlte's man page the way the build does and checks that roff takes
# it without a warning, that it has its sections (exit statuses, examples,
# files), that it names every command and every option the help texts list and
# every exit status the main help does, and that it points to no README,
# which is not installed.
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
for section in COMMANDS "EXIT STATUS" EXAMPLES FILES; do
  grep -qx "$section" "$dir/page.txt" || { echo "no $section section"; failed=1; }
done
if grep -qi 'README' "$dir/page.txt"; then
  echo "the man page points to a README, which is not installed:"
  grep -i 'README' "$dir/page.txt"
  failed=1
fi
# Each status of the main help's "Exit status:" line as a tag of its own.
statuses=$("$qxlte" --help | sed -n 's/^Exit status: //p' | grep -oE '(^|, )[0-9]+' | grep -oE '[0-9]+')
[ -n "$statuses" ] || { echo "qxlte --help lists no exit status"; failed=1; }
exit_section=$(sed -n '/^EXIT STATUS$/,/^[A-Z][A-Z ]*$/p' "$dir/page.txt")
for status in $statuses; do
  grep -qE "^ +$status( |\$|,)" <<<"$exit_section" || { echo "EXIT STATUS lacks the status $status"; failed=1; }
done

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
