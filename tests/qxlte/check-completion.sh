#!/usr/bin/env bash
# Loads qxlte's bash completion and checks that it offers every command, every
# action of a group and every option (the command's own and the global ones)
# that the help texts list, and a value list where the help names one.
# Usage: check-completion.sh QXLTE
set -euo pipefail
qxlte=$1
# shellcheck source=helpWords.sh
source "$(dirname "$0")/helpWords.sh"
script=$(mktemp)
trap 'rm -f "$script"' EXIT
"$qxlte" --bash-completion >"$script"
# shellcheck disable=SC1090
source "$script"
complete -p qxlte >/dev/null

# The words offered for the command line "$@", the last word being completed.
offered() {
  COMP_WORDS=("$@")
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  COMPREPLY=()
  _qxlte
  printf ' %s ' "${COMPREPLY[@]}"
}

failed=0
expect() { # WORD OFFERED WHAT
  [[ $2 == *" $1 "* ]] || { echo "completion of $3 does not offer '$1' (offered:$2)"; failed=1; }
}

commands=$(help_commands)
[ -n "$commands" ] || { echo "qxlte --help lists no command"; exit 1; }
globals=$(help_options "" "Global options")
top=$(offered qxlte "")
while read -r command; do
  read -r -a words <<<"$command"
  expect "${words[0]}" "$top" "'qxlte '"
  if [ ${#words[@]} -gt 1 ]; then
    expect "${words[1]}" "$(offered qxlte "${words[0]}" "")" "'qxlte ${words[0]} '"
  fi
  options=$(offered qxlte "${words[@]}" -)
  for option in $(help_options "$command" "Options:") $globals; do
    expect "$option" "$options" "'qxlte $command -'"
  done
  # Global options and their values may stand before the command.
  expect "${words[0]}" "$(offered qxlte --state-dir /tmp -v "${words[0]:0:2}")" "'qxlte --state-dir /tmp -v ${words[0]:0:2}'"
done <<<"$commands"

for form in "--log-level" "--log-level ="; do
  # shellcheck disable=SC2086
  levels=$(offered qxlte $form "")
  for level in $("$qxlte" --help | grep -A2 -- '--log-level' | grep -oE 'info|notice|warning|error|off'); do
    expect "$level" "$levels" "'qxlte $form '"
  done
done
[ "$failed" = 0 ] && echo "completion offers all $(wc -l <<<"$commands") commands and their options"
exit "$failed"
