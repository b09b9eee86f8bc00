#!/usr/bin/env bash
# What dalvex does with its command line: --help and --version print to
# standard output and exit 0; anything else is a short usage error on standard
# error with exit status 2. None of them needs a display, so DISPLAY is unset
# here: a case that wrongly went on to open the window fails on its status.
# Usage: command_line_test.sh PATH-TO-DALVEX EXPECTED-VERSION
set -u
program=$1
version=$2
unset DISPLAY
dir=$(mktemp -d "${TMPDIR:-/tmp}/dalvex-cli.XXXXXX") || exit 1
trap 'rm -rf "$dir"' EXIT
failures=0

# check STATUS STDOUT-PATTERN STDERR-PATTERN ARGUMENT...
# Patterns are extended regular expressions over the whole output; "" means
# that stream must be empty.
check() {
  want_status=$1 want_out=$2 want_err=$3
  shift 3
  "$program" "$@" >"$dir/out" 2>"$dir/err" </dev/null
  status=$?
  problem=""
  [ "$status" -eq "$want_status" ] || problem="exit status $status, expected $want_status"
  for stream in out err; do
    if [ "$stream" = out ]; then pattern=$want_out; else pattern=$want_err; fi
    if [ -z "$pattern" ]; then
      [ -s "$dir/$stream" ] && problem="$problem; std$stream not empty"
    elif ! tr '\n' '\036' <"$dir/$stream" | grep -Eq -- "$pattern"; then
      problem="$problem; std$stream does not match /$pattern/"
    fi
  done
  if [ -n "$problem" ]; then
    failures=$((failures + 1))
    problem=${problem#; }
    printf 'FAIL dalvex'; printf ' [%s]' "$@"; printf ': %s\n' "$problem"
    printf -- '--- stdout:\n'; cat "$dir/out"; printf -- '--- stderr:\n'; cat "$dir/err"
  else
    printf 'ok   dalvex'; printf ' [%s]' "$@"; printf '\n'
  fi
}

# Lines are joined with \036 before matching, so ^ and $ are the whole output.
check 0 "^dalvex $version"$'\036'"\$" "" --version
check 0 "Usage: dalvex .*--help .*--version " "" --help
usage_error="^.+"$'\036'".*dalvex --help"
check 2 "" "$usage_error" --bogus
check 2 "" "$usage_error" -h
check 2 "" "$usage_error" -v
check 2 "" "$usage_error" --versions
check 2 "" "$usage_error" 000001
check 2 "" "$usage_error" ""
check 2 "" "$usage_error" --help=no

[ "$failures" -eq 0 ]
