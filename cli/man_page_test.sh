#!/bin/sh
# The manual page renders without roff warnings and documents every option
# and exit status the program itself knows (its --help and the market
# scan's).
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
status=0
for option in $({ "$program" --help; "$program" scan --help; } | grep -o -- '--[a-z][a-z-]*' | sort -u); do
  if ! printf '%s\n' "$text" | grep -q -w -- "$option"; then
    echo "$page does not document $option"; status=1
  fi
done
for code in 0 1 2 3 4 130; do
  if ! printf '%s\n' "$text" | sed -n '/^EXIT STATUS/,/^[A-Z]/p' | grep -q "^ *$code "; then
    echo "$page does not document exit status $code"; status=1
  fi
done
exit $status
