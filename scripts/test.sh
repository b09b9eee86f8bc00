#!/usr/bin/env bash
# Builds and runs every test three times: a plain debug build, an optimised
# one (so no test can lean on how fast a build runs), then one under
# AddressSanitizer and UndefinedBehaviorSanitizer. Any failure or sanitizer
# report fails the run. Installs the Debian packages the tests need first (as
# root, or through sudo for any other user).
#
# Works in an empty environment (env -i with PATH alone): the tests set the
# locale and display they need themselves, and a missing HOME is replaced by
# a scratch folder for this run.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install_deps.sh tests

if [[ -z "${HOME:-}" ]]; then
  HOME=$(mktemp -d "${TMPDIR:-/tmp}/dalvex-test-home.XXXXXX")
  export HOME
  trap 'rm -rf "$HOME"' EXIT
fi

for preset in dev release-tests asan; do
  echo "=== ${preset}: configure and build"
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset"
  echo "=== ${preset}: test"
  ctest --preset "$preset" -j2
done

# The Windows program, cross-built and tested under Wine.
# The code that runs on several threads, under ThreadSanitizer: only its
# test programs are built and run; any race reported fails them.
echo "=== tsan: build and test the threaded code"
threaded_tests=(cli/cli_scan_test scan/scan_rate_gate_test scan/scan_fetch_pool_test)
cmake --preset tsan >/dev/null
cmake --build --preset tsan --target "${threaded_tests[@]##*/}"
for test in "${threaded_tests[@]}"; do
  TSAN_OPTIONS="halt_on_error=1" "build/tsan/$test"
done

echo "=== windows: build and test under Wine"
scripts/test_windows.sh

# A short run of every fuzz target on its seeds and dictionary.
echo "=== fuzz: short runs"
FUZZ_SECONDS="${FUZZ_SECONDS:-15}" scripts/fuzz_smoke.sh

echo "=== all tests passed"
