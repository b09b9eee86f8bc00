#!/usr/bin/env bash
# Runs two builds of dalvex-cli side by side against the same fake services
# and compares every output byte for byte (cmp): standard output, standard
# error and exit status of single-fund queries in each format and range, of
# charts, and of market scans (fetched, then counted again from a store).
# For refactoring: an output that changed is named and the run fails.
#
#   scripts/compare_outputs.sh BEFORE/dalvex-cli AFTER/dalvex-cli SERVE_FAKE_SERVICE
#
# SERVE_FAKE_SERVICE is testing/serve's program (either build's).
set -euo pipefail
before=$1 after=$2 serve=$3
work=$(mktemp -d "${TMPDIR:-/tmp}/dalvex-compare.XXXXXX")
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

# Starts a fake service in the background and sets `url` to its base URL
# (not in a subshell, so that the service is stopped at the end).
url=
start_service() {
  local out="$work/service.${#pids[@]}"
  "$serve" "$@" >"$out" 2>/dev/null &
  pids+=($!)
  until [[ -s "$out" ]]; do sleep 0.1; done
  url=$(head -1 "$out")
}

compared=0 differing=0
# Runs both programs with the same arguments (any file argument is named
# after the side) and compares what each wrote.
compare() {
  local name=$1
  shift
  for side in before after; do
    local program=${!side}
    local args=("${@//@SIDE@/$work/$side}")
    set +e
    env -u http_proxy -u https_proxy -u HTTP_PROXY -u HTTPS_PROXY \
      "$program" "${args[@]}" >"$work/$side.out" 2>"$work/$side.err"
    echo "$?" >"$work/$side.status"
    set -e
  done
  for part in out err status; do
    compared=$((compared + 1))
    if ! cmp -s "$work/before.$part" "$work/after.$part"; then
      differing=$((differing + 1))
      echo "DIFFERS: $name ($part)"
      diff <(head -c 2000 "$work/before.$part") <(head -c 2000 "$work/after.$part") | head -10 || true
    fi
  done
  for file in "$work"/before.*.*; do
    [[ -e "$file" ]] || continue
    local other="$work/after.${file#"$work"/before.}"
    compared=$((compared + 1))
    if [[ $file == *.pdf ]]; then
      # A PDF carries the moment it was made; everything else must match.
      if cmp -s <(grep -av /CreationDate "$file") <(grep -av /CreationDate "$other"); then
        rm -f "$file" "$other"
        continue
      fi
    fi
    if ! cmp -s "$file" "$other"; then
      differing=$((differing + 1))
      echo "DIFFERS: $name (${file##*/})"
    fi
    rm -f "$file" "$other"
  done
}

# Help, version and arguments refused before any request.
compare "help" --help
compare "scan help" scan --help
compare "version" --version
compare "reversed range" --from 2021-01-01 --to 2020-01-01 110020
compare "bad date" --from 2020-13-01 110020
compare "plot without a name" 110020 --plot
compare "bad proxy" 110020 --proxy nope
compare "scan limit 0" scan --limit 0
compare "scan bad date" scan --from 2020-1-1
compare "scan store and no store" scan --store x --no-store

for shape in script json table; do
  if [[ $shape == script ]]; then start_service; else start_service "$shape"; fi
  for code in 110020 161725 000001 000009 000004 999999; do
    for format in table csv json; do
      compare "$shape $code $format" "$code" --service "$url" --format "$format"
      compare "$shape $code $format range" "$code" --service "$url" --format "$format" \
        --from 2020-10-01 --to 2021-03-31
    done
    compare "$shape $code plot" "$code" --service "$url" --plot "@SIDE@.chart.svg"
    compare "$shape $code png" "$code" --service "$url" --plot "@SIDE@.chart.png" --from 2021-01-01
  done
  compare "$shape several" 110020 161725 000001 000009 --service "$url" --format json
done

start_service market 120
market=$url
for format in table csv json; do
  compare "scan $format" scan --service "$market" --rate 0 --no-store --format "$format"
done
compare "scan range plot" scan --service "$market" --rate 0 --no-store --from 2021-01-01 \
  --plot "@SIDE@.scan.svg"
compare "scan pdf" scan --service "$market" --rate 0 --no-store --plot "@SIDE@.scan.pdf"
compare "scan type" scan --service "$market" --rate 0 --no-store --type "混合型-偏股" --format csv
# The same store path for both sides in turn: fetched, then from the store.
for side in before after; do rm -f "$work/$side.store"; done
compare "scan into a store" scan --service "$market" --rate 0 --store "@SIDE@.store" --format json
compare "scan from the store" scan --service "$market" --rate 0 --store "@SIDE@.store" --format json

echo "compared ${compared} outputs: ${differing} differ"
[[ $differing -eq 0 ]]
