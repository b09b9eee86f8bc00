#!/bin/sh
# The window's manual page renders without roff warnings and documents every
# option the program's own --help names, and the exit statuses it ends with
# (0, and 2 for a usage error).
# Usage: man_page_test.sh PROGRAM MAN_PAGE
set -eu
program=$1
page=$2

warnings=$(groff -k -man -Tutf8 -ww -z "$page" 2>&1)
if [ -n "$warnings" ]; then
  echo "roff warnings in $page:"; echo "$warnings"; exit 1
fi

# One long line per paragraph, so no option is hyphenated across lines.
text=$(groff -k -man -Tutf8 -P-bcou -rLL=2000n -rHY=0 "$page" 2>/dev/null)
# --help needs no display; an empty list would make the loop below vacuous.
options=$(env -u DISPLAY "$program" --help | grep -o -- '--[a-z][a-z-]*' | sort -u)
if [ -z "$options" ]; then
  echo "$program --help names no options"; exit 1
fi
status=0
for option in $options; do
  if ! printf '%s\n' "$text" | grep -q -w -- "$option"; then
    echo "$page does not document $option"; status=1
  fi
done
for code in 0 2; do
  if ! printf '%s\n' "$text" | sed -n '/^EXIT STATUS/,/^[A-Z]/p' | grep -q "^ *$code "; then
    echo "$page does not document exit status $code"; status=1
  fi
done
exit $status
