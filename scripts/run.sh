#!/usr/bin/env bash
# Builds Dalvex (optimised, without the tests) and opens its window.
# Installs the Debian packages the program needs first (as root, or through
# sudo for any other user).
set -euo pipefail
cd "$(dirname "$0")/.."

# The window needs an X display: say so before anything is installed or built.
if [[ -z "${DISPLAY:-}" ]]; then
  cat >&2 <<'MSG'
Dalvex is a desktop window and needs an X display, but DISPLAY is not set.
Run this from a graphical session, or start a virtual display first, e.g.:
    Xvfb :99 -screen 0 1024x768x24 &  export DISPLAY=:99
(Debian package xvfb) and then run this command again.
MSG
  exit 1
fi

scripts/install_deps.sh program
cmake --preset release >/dev/null
cmake --build --preset release --target dalvex
exec build/release/app/dalvex
