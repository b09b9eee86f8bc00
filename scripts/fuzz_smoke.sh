#!/usr/bin/env bash
# A short run of every libFuzzer target in fuzz/: builds them with clang
# (AddressSanitizer, UndefinedBehaviorSanitizer, libFuzzer) in a build folder
# of their own, then runs each for a fixed time on its seeds and dictionary.
# Any crash, leak, time-out, out-of-memory or sanitizer report fails the run.
# Prints one line per target and a final "N passed, N failed" line.
#
#   scripts/fuzz_smoke.sh                   every target, 20 s each
#   FUZZ_SECONDS=60 scripts/fuzz_smoke.sh   longer runs
#   FUZZ_BUILD_DIR=... FUZZ_TARGETS="a_fuzz b_fuzz" scripts/fuzz_smoke.sh
#
# Installs the Debian 12 packages it needs first (as root, or through sudo),
# and works in an empty environment (env -i with PATH alone). What a run finds
# stays in the build folder: a reproducer (crash-*, leak-*, timeout-*, oom-*)
# and the log of each target, named in the summary.
set -euo pipefail
cd "$(dirname "$0")/.."
source_dir=$(pwd)

seconds=${FUZZ_SECONDS:-20}
build_dir=${FUZZ_BUILD_DIR:-${source_dir}/build/fuzz-smoke}

# --- packages -----------------------------------------------------------
scripts/install_deps.sh program
# clang and its runtime libraries (libFuzzer, the sanitizers); GoogleTest and
# the X11 and desktop-file tools, which configuring with the test helpers
# looks for even when only the fuzz targets are built.
fuzz_packages=(
  clang libclang-rt-14-dev
  libgtest-dev libgmock-dev libx11-dev libxfixes-dev desktop-file-utils appstream
)
scripts/install_deps.sh packages "${fuzz_packages[@]}"

# --- build --------------------------------------------------------------
if [[ -n "${FUZZ_TARGETS:-}" ]]; then
  read -r -a targets <<<"$FUZZ_TARGETS"
else
  targets=()
  for source in fuzz/*_fuzz.cc; do
    name=$(basename "$source" .cc)
    targets+=("$name")
  done
fi

echo "=== fuzz: configure and build ${#targets[@]} targets in ${build_dir}"
# -O1 with line tables only: quick to build, fast enough to run, and stack
# traces still name file and line; no NDEBUG, so assertions stay on.
flags="-O1 -gline-tables-only"
CC=clang CXX=clang++ cmake -S "$source_dir" -B "$build_dir" -G Ninja \
  -DCMAKE_BUILD_TYPE= -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" \
  -DBUILD_TESTING=ON -DDALVEX_FUZZ=ON >/dev/null
cmake --build "$build_dir" -j"$(nproc)" --target "${targets[@]}"

# --- run ----------------------------------------------------------------
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:allocator_may_return_null=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export LSAN_OPTIONS="suppressions=${source_dir}/testing/lsan.supp"

out_dir="${build_dir}/fuzz-smoke-runs"
rm -rf "$out_dir"
mkdir -p "$out_dir"

passed=0
failed=0
for name in "${targets[@]}"; do
  work="${out_dir}/${name}"
  mkdir -p "${work}/corpus"
  log="${work}/log.txt"
  # New inputs go to the scratch corpus first in the list; the seeds in the
  # tree are read only.
  args=("${work}/corpus")
  seeds="${source_dir}/fuzz/corpus/${name}"
  dict="${source_dir}/fuzz/dict/${name}.dict"
  [[ -d "$seeds" ]] && args+=("$seeds")
  [[ -f "$dict" ]] && args+=("-dict=${dict}")
  status=0
  (cd "$work" && "${build_dir}/fuzz/${name}" "${args[@]}" \
    -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=65536 \
    -print_final_stats=1) >"$log" 2>&1 || status=$?
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
  cov=$(grep -o 'cov: [0-9]*' "$log" | tail -n 1 | cut -d' ' -f2)
  if ((status == 0)) && ! grep -qE 'ERROR: (Address|Leak|UndefinedBehavior)Sanitizer|runtime error:' "$log"; then
    passed=$((passed + 1))
    printf 'PASS %-28s %10s runs  cov %s\n' "$name" "${runs:-?}" "${cov:-?}"
  else
    failed=$((failed + 1))
    finding=$(ls "$work"/crash-* "$work"/leak-* "$work"/timeout-* "$work"/oom-* 2>/dev/null | head -n 1 || true)
    printf 'FAIL %-28s %10s runs  cov %s  exit %s  log %s  %s\n' "$name" "${runs:-?}" \
      "${cov:-?}" "$status" "$log" "${finding:+input $finding}"
    grep -m 3 -E 'ERROR:|runtime error:|SUMMARY:' "$log" | sed 's/^/     /' || true
  fi
done

echo "${passed} passed, ${failed} failed"
((failed == 0))
