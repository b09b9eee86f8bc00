#!/usr/bin/env bash
# Cross-builds the Windows program and its tests (scripts/build_windows.sh)
# and runs the test programs under Wine, in a fresh Wine prefix whose ANSI
# code page is 936 (the automation rules depend on it): the text/, web/,
# query/, chart/ and present/ suites from the same sources as on Linux, and
# the tests of the Windows side of platform/ and of the window's chart
# drawing (app/win32/);
# then, on a private virtual X server, the suites that make windows (Enter in
# the window's edit boxes) and the window's end-to-end steps.
# Any failing suite fails the script. Prints one line per suite and, last,
# "wine: N passed, N failed, N skipped" over all test cases.
#
# Works as root on a clean Debian 12 in an empty environment (env -i): it
# installs what it needs, makes its own HOME, locale and prefix in a scratch
# folder and removes them at the end. Needs no network beyond the Debian
# mirrors (Wine's Mono and Gecko downloads are switched off).
set -euo pipefail
cd "$(dirname "$0")/.."
export PATH="${PATH:+$PATH:}/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin"
started=$SECONDS

# --- Packages -------------------------------------------------------------
run_packages=(
  wine wine64 locales
  # The window's Chinese captions under Wine, and the display and input
  # tools the end-to-end steps drive the window with.
  fonts-wqy-microhei xvfb xauth xdotool
)
scripts/install_deps.sh packages "${run_packages[@]}"

# --- Build ----------------------------------------------------------------
echo "=== windows: cross build"
scripts/build_windows.sh
BUILD_DIR=$(pwd)/${DALVEX_WINDOWS_BUILD_DIR:-build/windows}
export BUILD_DIR
echo "=== windows: built in $((SECONDS - started)) s"

# --- Scratch home, locale and Wine prefix ---------------------------------
scratch=$(mktemp -d "${TMPDIR:-/tmp}/dalvex-wine.XXXXXX")
cleanup() {
  WINEPREFIX="$scratch/prefix" wineserver -k 2>/dev/null || true
  rm -rf "$scratch"
}
trap cleanup EXIT

export HOME="$scratch/home"
mkdir -p "$HOME"
# Wine takes the ANSI code page from the Unix locale: zh_CN.UTF-8 gives 936.
# The locale is compiled into the scratch folder, so the system's locale
# settings stay as they are.
mkdir -p "$scratch/locale"
localedef -i zh_CN -f UTF-8 "$scratch/locale/zh_CN.UTF-8" 2>/dev/null ||
  localedef -i zh_CN -f UTF-8 "$scratch/locale/zh_CN.UTF-8"
export LOCPATH="$scratch/locale"
# (This shell cannot load that locale itself; only the programs it starts
# see LOCPATH. Its complaint is silenced.)
{ export LANG=zh_CN.UTF-8 LC_ALL=zh_CN.UTF-8; } 2>/dev/null
unset LANGUAGE

export WINEPREFIX="$scratch/prefix"
export WINEARCH=win64
export WINEDEBUG=-all
# No Mono or Gecko: their installers would ask to download.
export WINEDLLOVERRIDES="mscoree,mshtml="
# The suites need no display; the end-to-end steps start their own.
unset DISPLAY WAYLAND_DISPLAY
boot_started=$SECONDS
wineboot -i >/dev/null 2>&1
wineserver -w
# Keep one wineserver for the whole run instead of one per program.
wineserver -p
echo "=== windows: Wine prefix ready in $((SECONDS - boot_started)) s ($(wine --version))"

# --- Running the suites ---------------------------------------------------
total_passed=0
total_failed=0
total_skipped=0
failed_suites=()

# record_result NAME PASSED FAILED SKIPPED: adds one suite's counts.
record_result() {
  total_passed=$((total_passed + $2))
  total_failed=$((total_failed + $3))
  total_skipped=$((total_skipped + $4))
  if (($3 > 0)); then failed_suites+=("$1"); fi
}

# The tests left out under Wine, with their reasons (testing/wine/).
known_differences=testing/wine/known_differences.txt

# Test programs that make windows. Wine makes windows through its X11 driver
# only, so without a display every window fails and their cases would only
# skip: they run on a private virtual X server before the end-to-end steps,
# not in the display-less pass.
display_suites=(app/win32/app_win32_enter_key_test.exe)

# run_suite EXE [xvfb]: runs one GoogleTest program under Wine and records
# it. A program that ends abnormally counts as one failure even when it
# printed no count. Tests listed in the known differences are left out and
# counted as skipped, each with its reason. With "xvfb" the program runs on
# a private virtual X server (app/with_xvfb.sh) in this script's locale, and
# a case that skips itself counts as failed: with a display there is no
# reason left to skip.
run_suite() {
  local exe=$1 mode=${2:-} name log status passed failed skipped left_out t0 filter=() patterns=""
  local program pattern reason launcher=()
  name=$(basename "$exe" .exe)
  if [[ $mode == xvfb ]]; then
    # (with_xvfb.sh sets C.UTF-8 for the Linux window tests; Wine takes its
    # code page from the locale, so this script's is set again inside.)
    launcher=("$(pwd)/app/with_xvfb.sh" env LANG=zh_CN.UTF-8 LC_ALL=zh_CN.UTF-8)
  fi
  log="$scratch/$name.log"
  left_out=0
  while IFS='|' read -r program pattern reason; do
    program=${program//[[:space:]]/}
    [[ -z $program || $program == \#* || $program != "$name" ]] && continue
    pattern=${pattern//[[:space:]]/}
    patterns+="${patterns:+:}$pattern"
    left_out=$((left_out + $(tr ':' '\n' <<<"$pattern" | wc -l)))
    echo "    left out under Wine: $pattern --$reason"
  done <"$known_differences"
  if [[ -n $patterns ]]; then filter=(--gtest_filter="-$patterns"); fi
  t0=$SECONDS
  status=0
  (cd "$(dirname "$exe")" &&
    timeout 600 "${launcher[@]}" wine "$(basename "$exe")" --gtest_color=no "${filter[@]}") \
    >"$log" 2>&1 || status=$?
  tr -d '\r' <"$log" >"$log.txt"
  passed=$(sed -n 's/^\[  PASSED  \] \([0-9]*\) test.*/\1/p' "$log.txt" | tail -1)
  failed=$(sed -n 's/^\[  FAILED  \] \([0-9]*\) test.*/\1/p' "$log.txt" | tail -1)
  skipped=$(sed -n 's/^\[  SKIPPED \] \([0-9]*\) test.*/\1/p' "$log.txt" | tail -1)
  # A program that printed no closing count crashed or hung (Wine may even
  # end such a program with status 0).
  if ! grep -qE '^\[  PASSED  \] [0-9]+ test' "$log.txt"; then status=${status/#0/1}; fi
  passed=${passed:-0} failed=${failed:-0} skipped=${skipped:-0}
  if ((status != 0 && failed == 0)); then failed=1; fi
  if [[ $mode == xvfb ]] && ((skipped > 0)); then
    echo "    $skipped case(s) of $name skipped on a display: counted as failed"
    failed=$((failed + skipped)) skipped=0
  fi
  skipped=$((skipped + left_out))
  record_result "$name" "$passed" "$failed" "$skipped"
  if ((failed > 0)); then
    echo "--- $name output (exit status $status):"
    grep -E '^\[  FAILED  \]|Failure|Expected|Which is|Value of|Actual' "$log.txt" | head -60 || true
    tail -5 "$log.txt"
  fi
  # GoogleTest's own skips, with the reason the test gave.
  grep -B1 -E '^\[  SKIPPED \] [A-Z]' "$log.txt" | grep -vE '^\[ +(RUN|SKIPPED) |^--$' |
    sed 's/^/    skipped: /' | sort -u || true
  printf 'wine suite %-40s %4d passed, %d failed, %d skipped (%d s)\n' \
    "$name" "$passed" "$failed" "$skipped" $((SECONDS - t0))
}

echo "=== windows: test suites under Wine"
mapfile -t suites < <(cd "$BUILD_DIR" &&
  # (dalvex_under_test.exe is the program for the end-to-end steps below.)
  find text web query chart present platform app -name '*_test.exe' ! -name dalvex_under_test.exe -type f |
    sort | grep -vxF -f <(printf '%s\n' "${display_suites[@]}"))
if ((${#suites[@]} == 0)); then
  echo "no cross-built test programs found in $BUILD_DIR" >&2
  exit 1
fi
for suite in "${display_suites[@]}"; do
  if [[ ! -f $BUILD_DIR/$suite ]]; then
    echo "test program $suite not found in $BUILD_DIR" >&2
    exit 1
  fi
done
for exe in "${suites[@]}"; do
  run_suite "$BUILD_DIR/$exe"
done

# >>> winapp: E2E steps
# The Windows program itself under Wine, on a private virtual X server:
# its command line as the Linux program's checks expect it, then the window
# end to end against the fake fund-data service on loopback (the Linux side
# of testing/wine, built in the Linux build), typed into and clicked with
# xdotool and read back with window_probe.exe in this prefix. Screenshots of
# the window before and after a query land in $DALVEX_WINE_SCREENSHOTS when
# it is set. Prints the program's size, its start-up time and the whole-query
# time beside the Linux build's.
exe="$BUILD_DIR/app/win32/dalvex.exe"
echo "=== windows: dalvex.exe is $(stat -c %s "$exe") bytes; DLLs it imports:" \
  "$(x86_64-w64-mingw32-objdump -p "$exe" | sed -n 's/^\s*DLL Name: //p' | tr '\n' ' ')"

printf '#!/bin/sh\nexec wine "%s" "$@"\n' "$exe" >"$scratch/dalvex-under-wine"
chmod +x "$scratch/dalvex-under-wine"
t0=$SECONDS
cli_status=0
app/command_line_test.sh "$scratch/dalvex-under-wine" "$(sed -n 's/.*kVersion = "\(.*\)";/\1/p' \
  "$BUILD_DIR/generated/dalvex_version.h")" >"$scratch/command_line.log" 2>&1 || cli_status=$?
cli_passed=$(grep -c '^ok ' "$scratch/command_line.log" || true)
cli_failed=$(grep -c '^FAIL ' "$scratch/command_line.log" || true)
if ((cli_status != 0 && cli_failed == 0)); then cli_failed=1; fi
if ((cli_failed > 0)); then cat "$scratch/command_line.log"; fi
record_result dalvex_exe_command_line "$cli_passed" "$cli_failed" 0
printf 'wine suite %-44s %4d passed, %d failed, %d skipped (%d s)\n' \
  dalvex_exe_command_line "$cli_passed" "$cli_failed" 0 $((SECONDS - t0))

# The suites that make windows, each on its own virtual X server and with a
# fresh Wine server: the prefix's desktop process stays tied to the display
# (or the lack of one) of the first program that needed it.
echo "=== windows: test suites that make windows, under Wine on Xvfb"
# ($exe stays the program the start-up time is measured of.)
for suite in "${display_suites[@]}"; do
  wineserver -k 2>/dev/null || true
  wineserver -w
  run_suite "$BUILD_DIR/$suite" xvfb
done

linux_build=${DALVEX_LINUX_BUILD_DIR:-build/dev}
echo "=== windows: end-to-end driver from the Linux build in $linux_build"
if [[ ! -f "$linux_build/CMakeCache.txt" ]]; then cmake --preset dev >/dev/null; fi
cmake --build "$linux_build" --target wine_e2e_test dalvex >/dev/null
t0=$SECONDS
e2e_log="$scratch/wine_e2e.log"
startups="$scratch/startups.log"
# One X server for every step that shows a window, and a fresh Wine server
# for it: the prefix's desktop process stays tied to the display (or the
# lack of one) of the first program that needed it, and the steps above ran
# without a display or on another one.
wineserver -k 2>/dev/null || true
wineserver -w
e2e_status=0
DALVEX_WINE_PROGRAM="$BUILD_DIR/app/win32/dalvex_under_test.exe" \
  DALVEX_WINE_PROBE="$BUILD_DIR/app/win32/wine/window_probe.exe" \
  timeout 1200 app/with_xvfb.sh bash -c '
    "$1/app/wine/wine_e2e_test" --gtest_color=no >"$2" 2>&1
    status=$?
    # Start-up to a visible window as the X server sees it: dalvex.exe under
    # Wine (the Wine loader included) beside the Linux program.
    testing/wine/startup_time.sh 7 wine "$3" 2>&1 | sed "s/^/wine /" >"$4"
    testing/wine/startup_time.sh 7 "$1/app/dalvex" 2>&1 | sed "s/^/linux /" >>"$4"
    exit $status' _ "$linux_build" "$e2e_log" "$exe" "$startups" || e2e_status=$?
passed=$(sed -n 's/^\[  PASSED  \] \([0-9]*\) test.*/\1/p' "$e2e_log" | tail -1)
failed=$(sed -n 's/^\[  FAILED  \] \([0-9]*\) test.*/\1/p' "$e2e_log" | tail -1)
passed=${passed:-0} failed=${failed:-0}
if ((e2e_status != 0 && failed == 0)); then failed=1; fi
grep -E '^\[ (wine|RUN|      OK|  FAILED)' "$e2e_log" | sed 's/^/    /' || true
if ((failed > 0)); then
  echo "--- wine_e2e_test output:"
  grep -E 'Failure|Expected|Which is|Value of|Actual|error' "$e2e_log" | head -80 || true
fi
record_result wine_e2e_test "$passed" "$failed" 0
printf 'wine suite %-44s %4d passed, %d failed, %d skipped (%d s)\n' \
  wine_e2e_test "$passed" "$failed" 0 $((SECONDS - t0))

wine_startup=$(sed -n 's/^wine .*median \([0-9]*\) ms$/\1/p' "$startups" 2>/dev/null || true)
linux_startup=$(sed -n 's/^linux .*median \([0-9]*\) ms$/\1/p' "$startups" 2>/dev/null || true)
if [[ -n $wine_startup && -n $linux_startup ]]; then
  echo "=== windows: start-up to a shown window, median of 7: dalvex.exe under Wine" \
    "${wine_startup} ms, Linux ${linux_startup} ms, ratio" \
    "$(awk -v w="$wine_startup" -v l="$linux_startup" 'BEGIN { printf "%.2f", w / l }')"
else
  echo "=== windows: start-up time not measured:"
  sed 's/^/    /' "$startups" 2>/dev/null || true
fi
# <<< winapp

echo "=== windows: Wine run took $((SECONDS - started)) s in all"
if ((${#failed_suites[@]})); then
  echo "failed under Wine: ${failed_suites[*]}"
fi
echo "wine: ${total_passed} passed, ${total_failed} failed, ${total_skipped} skipped"
((total_failed == 0))
