#!/usr/bin/env bash
# Sets up the machine, builds the editor and starts it.
set -euo pipefail
cd "$(dirname "$0")"

build=build-release
# Said before the build, which takes a few minutes: without a display the
# editor cannot start, so the build ends with the command that runs it on a
# virtual one.
display=yes
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  display=no
  echo "No display found (DISPLAY and WAYLAND_DISPLAY are unset): ./run.sh builds the editor"
  echo "(a few minutes) but cannot start it. Afterwards start it on a virtual display:"
  echo "  xvfb-run -a $build/editor/gui/tbltool"
  echo
fi

tools/install-deps.sh
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTBL_BUILD_TESTS=OFF -DTBL_BUILD_BENCH=OFF -DTBL_BUILD_GUI=ON -DTBL_BUILD_SERVER=ON
cmake --build "$build" --parallel "${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}"

echo "Built: $build/editor/gui/tbltool, $build/editor/cli/tblcli, $build/Server/base/xmlexpand"
echo "To run tblcli and xmlexpand by name:  export PATH=\"$PWD/$build/editor/cli:$PWD/$build/Server/base:\$PATH\""
if [ -x "$build/editor/gui/tbltool" ]; then
  if [ "$display" = no ]; then
    echo "No display, so the editor was not started. Start it on a virtual display:" >&2
    echo "  xvfb-run -a $build/editor/gui/tbltool" >&2
    exit 1
  fi
  exec "$build/editor/gui/tbltool" "$@"
fi
exec "$build/editor/cli/tblcli" tables
