#!/usr/bin/env bash
# Start-up time and memory of two builds of the window, side by side in one
# run: for each round, each program is started in turn (alternating which goes
# first, so a busy machine weighs on both alike), timed from its start to a
# visible window named "Dalvex" as the X server sees it, left to settle for a
# moment and then ended by its process id. Memory is the program's peak
# resident set (VmHWM) just before it is ended: start-up and one drawn
# window. Prints each program's rounds, the medians, and new/old as ratios.
#
# Needs an X display, xdotool and xprop, e.g.:
#   app/with_xvfb.sh scripts/compare_window_startup.sh OLD_PROGRAM NEW_PROGRAM [ROUNDS]
set -euo pipefail

if (($# < 2)); then
  echo "usage: $0 OLD_PROGRAM NEW_PROGRAM [ROUNDS]" >&2
  exit 2
fi
programs=("$1" "$2")
rounds=${3:-9}
settle=${DALVEX_SETTLE_SECONDS:-0.5}
if [[ -z ${DISPLAY:-} ]]; then
  echo "$0: needs an X display (run it through app/with_xvfb.sh)" >&2
  exit 1
fi

log=$(mktemp "${TMPDIR:-/tmp}/compare_window_startup.XXXXXX")
# One client stays connected throughout: an X server whose last client has
# gone resets itself, and a program started during the reset cannot open the
# display.
xprop -root -spy >/dev/null 2>&1 &
holder=$!
trap 'kill "$holder" 2>/dev/null; rm -f "$log"' EXIT

window_shown() { xdotool search --onlyvisible --name '^Dalvex$' >/dev/null 2>&1; }

# measure PROGRAM: prints "<milliseconds to a shown window> <peak RSS in KiB>".
measure() {
  local start end pid found=0 tries hwm status=0
  start=$(date +%s%N)
  "$1" >/dev/null 2>"$log" &
  pid=$!
  for ((tries = 0; tries < 6000; tries++)); do
    if window_shown; then
      found=1
      break
    fi
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.005
  done
  end=$(date +%s%N)
  if ((found == 0)); then
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || status=$?
    echo "$0: no window from $1 (exit status $status):" >&2
    cat "$log" >&2
    return 1
  fi
  sleep "$settle"
  hwm=$(sed -n 's/^VmHWM:[[:space:]]*\([0-9]*\) kB/\1/p' "/proc/$pid/status")
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  # The window must be gone before the next start looks for one.
  for ((tries = 0; tries < 2000; tries++)); do
    window_shown || break
    sleep 0.005
  done
  echo "$(((end - start) / 1000000)) ${hwm:-0}"
}

median() { printf '%s\n' "$@" | sort -n | sed -n "$((($# + 1) / 2))p"; }

times_old=() times_new=() rss_old=() rss_new=()
for ((round = 0; round < rounds; round++)); do
  order=(0 1)
  if ((round % 2 == 1)); then order=(1 0); fi
  for which in "${order[@]}"; do
    read -r ms kib < <(measure "${programs[$which]}")
    if ((which == 0)); then
      times_old+=("$ms") rss_old+=("$kib")
    else
      times_new+=("$ms") rss_new+=("$kib")
    fi
  done
done

t_old=$(median "${times_old[@]}") t_new=$(median "${times_new[@]}")
m_old=$(median "${rss_old[@]}") m_new=$(median "${rss_new[@]}")
echo "old ${programs[0]}"
echo "    start-up ms: ${times_old[*]}; median $t_old"
echo "    peak RSS KiB: ${rss_old[*]}; median $m_old"
echo "new ${programs[1]}"
echo "    start-up ms: ${times_new[*]}; median $t_new"
echo "    peak RSS KiB: ${rss_new[*]}; median $m_new"
awk -v a="$t_new" -v b="$t_old" -v c="$m_new" -v d="$m_old" 'BEGIN {
  printf "ratios new/old: start-up %.2f, peak RSS %.2f\n", (b > 0 ? a / b : 0), (d > 0 ? c / d : 0)
}'
