#!/usr/bin/env bash
# Installs the Debian 12 packages Dalvex needs, only those that are missing.
# Safe to run again.
#
#   scripts/install_deps.sh program   what building and running the program needs
#   scripts/install_deps.sh tests     that, and what the tests need (the default)
#   scripts/install_deps.sh packages NAME...   exactly these (other scripts' own needs)
#
# Runs apt-get as root, or through sudo for any other user.
set -euo pipefail

# Building and running the program.
program_packages=(
  build-essential cmake ninja-build pkg-config
  libfltk1.3-dev libcurl4-openssl-dev libpcre2-dev libicu-dev
  # FLTK's CMake files name its fluid program and fail when it is missing.
  fluid
  nlohmann-json3-dev libcli11-dev libboost-math-dev libfmt-dev
  # dalvex-cli --plot draws its charts with cairo and pango.
  libcairo2-dev libpango1.0-dev
  # The local history store (store/) is a SQLite file.
  libsqlite3-dev
  # At run time: the font the window's Chinese captions are drawn with, the
  # font cache that finds it, and the certificates HTTPS needs.
  fonts-wqy-microhei fontconfig ca-certificates
)

# The test suites on Linux: GoogleTest and Benchmark, a virtual X server and
# the X libraries and tools the window tests drive it with, the validators of
# the desktop entry and metainfo. C.UTF-8, the locale the window tests set
# for themselves, comes with libc.
test_packages=(
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth xdotool libx11-dev libxfixes-dev
  desktop-file-utils appstream curl
  libxml2-utils poppler-utils
)

# The Windows program's tests (scripts/test_windows.sh): the mingw-w64 cross
# compiler, Wine to run its test programs, GoogleTest's sources to build with
# the cross compiler, and the locale definitions that give Wine code page 936.
windows_test_packages=(
  g++-mingw-w64-x86-64-posix wine wine64 googletest locales
)

case "${1:-tests}" in
  program) packages=("${program_packages[@]}") ;;
  tests) packages=("${program_packages[@]}" "${test_packages[@]}" "${windows_test_packages[@]}") ;;
  packages) packages=("${@:2}") ;;
  *)
    echo "usage: $0 [program|tests|packages NAME...]" >&2
    exit 2
    ;;
esac

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
((${#missing[@]})) || exit 0

as_root=()
if [[ $(id -u) -ne 0 ]]; then
  if ! command -v sudo >/dev/null; then
    echo "install_deps.sh: these packages are missing and installing them needs root (or sudo):" >&2
    echo "  ${missing[*]}" >&2
    exit 1
  fi
  as_root=(sudo)
fi
echo "Installing: ${missing[*]}"
"${as_root[@]}" apt-get update -qq
"${as_root[@]}" env DEBIAN_FRONTEND=noninteractive \
  apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
