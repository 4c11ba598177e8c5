# What qxlte's --help texts list, for the man page and completion checks:
# sourced, with $qxlte set.

# The commands of the main help, one a line ("dialer stop" whole).
help_commands() {
  "$qxlte" --help | sed -n '/^Commands:/,/^$/p' | sed -n 's/^  \([a-z][a-z ]*[a-z]\)  .*/\1/p'
}

# The option words (-i, --interface) of the options section that begins
# with a line matching $2 in the help text of the command words $1.
help_options() {
  local words=$1 heading=$2
  # shellcheck disable=SC2086
  "$qxlte" $words --help | sed -n "/^$heading/,/^\$/p" | grep -E '^  (-[a-zA-Z], |    )--' |
    sed -E 's/^ +//; s/  +.*$//' | grep -oE -- '--?[a-zA-Z][a-z-]*'
}
