#!/bin/sh
# A manual page renders without roff warnings and documents every option the
# program's help names and every exit status it ends with.
# Usage: man_page_test.sh PROGRAM MAN_PAGE "EXIT CODES" [SUBCOMMAND...]
#   the options are read from PROGRAM --help and PROGRAM SUBCOMMAND --help
set -eu
program=$1
page=$2
codes=$3
shift 3

warnings=$(groff -k -man -Tutf8 -ww -z "$page" 2>&1)
if [ -n "$warnings" ]; then
  echo "roff warnings in $page:"; echo "$warnings"; exit 1
fi

# One long line per paragraph, so no option is hyphenated across lines.
text=$(groff -k -man -Tutf8 -P-bcou -rLL=2000n -rHY=0 "$page" 2>/dev/null)
# --help needs no display; an empty list would make the loop below vacuous.
options=$({
  env -u DISPLAY "$program" --help
  for subcommand in "$@"; do env -u DISPLAY "$program" "$subcommand" --help; done
} | grep -o -- '--[a-z][a-z-]*' | sort -u)
if [ -z "$options" ]; then
  echo "$program --help names no options"; exit 1
fi
status=0
for option in $options; do
  if ! printf '%s\n' "$text" | grep -q -w -- "$option"; then
    echo "$page does not document $option"; status=1
  fi
done
for code in $codes; do
  if ! printf '%s\n' "$text" | sed -n '/^EXIT STATUS/,/^[A-Z]/p' | grep -q "^ *$code "; then
    echo "$page does not document exit status $code"; status=1
  fi
done
exit $status
