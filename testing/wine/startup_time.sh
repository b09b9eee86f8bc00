#!/usr/bin/env bash
# Start-up time of a windowed program as the X server sees it: from starting
# the command to a visible window named "Dalvex" on $DISPLAY, over several
# rounds; prints each round and the median in milliseconds. The program is
# ended by its process id after each round.
# Usage: startup_time.sh ROUNDS COMMAND [ARGUMENT...]
set -u
rounds=$1
shift
times=()
for ((i = 1; i <= rounds; i++)); do
  start=$(date +%s%N)
  "$@" >/dev/null 2>"${TMPDIR:-/tmp}/startup_time.$$.log" &
  pid=$!
  found=0
  for ((tries = 0; tries < 6000; tries++)); do
    if xdotool search --onlyvisible --name '^Dalvex$' >/dev/null 2>&1; then
      found=1
      break
    fi
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.005
  done
  end=$(date +%s%N)
  if ((found == 0)); then
    echo "startup_time.sh: no window from: $*" >&2
    cat "${TMPDIR:-/tmp}/startup_time.$$.log" >&2
    kill "$pid" 2>/dev/null
    rm -f "${TMPDIR:-/tmp}/startup_time.$$.log"
    exit 1
  fi
  times+=($(((end - start) / 1000000)))
  kill "$pid" 2>/dev/null
  wait "$pid" 2>/dev/null
  # The window must be gone before the next round looks for one.
  for ((tries = 0; tries < 2000; tries++)); do
    xdotool search --onlyvisible --name '^Dalvex$' >/dev/null 2>&1 || break
    sleep 0.005
  done
done
rm -f "${TMPDIR:-/tmp}/startup_time.$$.log"
sorted=($(printf '%s\n' "${times[@]}" | sort -n))
echo "rounds ${times[*]} ms; median ${sorted[$((rounds / 2))]} ms"
