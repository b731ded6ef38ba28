#!/usr/bin/env bash
# Sets up the machine, builds the editor and starts it.
set -euo pipefail
cd "$(dirname "$0")"
tools/install-deps.sh

build=build-release
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTBL_BUILD_TESTS=OFF -DTBL_BUILD_BENCH=OFF -DTBL_BUILD_GUI=ON -DTBL_BUILD_SERVER=ON
cmake --build "$build" --parallel "$(nproc)"

if [ -x "$build/editor/gui/tbltool" ]; then
  if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
    echo "No display found (DISPLAY and WAYLAND_DISPLAY are unset)." >&2
    echo "Run it under a virtual display instead:  xvfb-run -a $build/editor/gui/tbltool" >&2
    echo "(xvfb-run comes with the Debian package xvfb.)" >&2
    exit 1
  fi
  exec "$build/editor/gui/tbltool" "$@"
fi
exec "$build/editor/cli/tblcli" tables
