#!/usr/bin/env bash
# Builds the Windows program, dalvex.exe, and the cross-built test programs
# with mingw-w64 (cmake/mingw-w64-x86_64.cmake, preset "windows"), after
# installing the Debian packages the cross build needs (as root, or through
# sudo for any other user). The result is in build/windows:
#   build/windows/app/win32/dalvex.exe      the program, one file, no DLLs
#   build/windows/{text,web,query,platform}/...*_test.exe   the test programs
#
#   scripts/build_windows.sh            program and tests
#   scripts/build_windows.sh program    the program alone (no GoogleTest)
set -euo pipefail
cd "$(dirname "$0")/.."
export PATH="${PATH:+$PATH:}/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin"

what=${1:-all}
packages=(
  cmake ninja-build g++-mingw-w64-x86-64-posix
  # Header-only libraries the shared sources use, and GoogleTest's sources
  # (built here with the cross compiler).
  nlohmann-json3-dev libboost-math-dev googletest
)
scripts/install_deps.sh packages "${packages[@]}"

build_dir=${DALVEX_WINDOWS_BUILD_DIR:-build/windows}
testing=ON
if [[ $what == program ]]; then testing=OFF; fi
cmake --preset windows -B "$build_dir" -DBUILD_TESTING="$testing" >/dev/null
cmake --build "$build_dir" -j"$(nproc)"
