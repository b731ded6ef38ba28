#!/usr/bin/env bash
# Builds the core, tblcli, the editor tbltool and their tests for 64-bit
# Windows with mingw-w64 (statically linked .exe files, the editor on a Qt
# for Windows that tools/build-qt-windows.sh builds once and caches) and runs
# the tests under Wine through CTest. Arguments go to ctest (for example
# -R Session).
set -euo pipefail
cd "$(dirname "$0")"
# nsis makes the installer; xdotool, imagemagick (screenshots) and the
# fonts serve the checks of the editor under Wine.
tools/install-deps.sh mingw-w64 wine googletest nsis xdotool imagemagick fonts-dejavu-core

started=$(date +%s)
qt=$(tools/build-qt-windows.sh)
echo "test-windows: Qt for Windows in $qt ($(($(date +%s) - started)) s)"

build=build-windows
# The prefix belongs to this build; the settings are those the build gives
# every test (see cmake/mingw-w64.cmake), so the one server below serves all.
export WINEPREFIX="$PWD/$build/wineprefix"
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" DISPLAY=
mkdir -p "$WINEPREFIX"

# One Wine server for the whole run; without it every test program starts
# its own and pays seconds for it. Stopped however the run ends (and one
# left in this private prefix by an interrupted run is stopped first).
wineserver -k 2>/dev/null || true
wineserver -w
wineserver -p
trap 'wineserver -k 2>/dev/null || true; wineserver -w 2>/dev/null || true' EXIT
# Create the prefix and start its services now, with their output going
# nowhere: started by the first test instead, they would hold that test's
# output pipe open and CTest would wait for them.
wine wineboot -i >/dev/null 2>&1

cmake -S . -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake \
  -DCMAKE_BUILD_TYPE=Release -DTBL_SANITIZE=OFF -DTBL_BUILD_BENCH=OFF -DTBL_BUILD_TESTS=ON \
  -DTBL_BUILD_GUI=ON -DTBL_QT_WINDOWS="$qt" -DTBL_BUILD_SERVER=OFF -DTBL_GTEST_SOURCE_DIR=/usr/src/googletest \
  -DTBL_WARNINGS_AS_ERRORS=ON
cmake --build "$build" --parallel "${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}"

# A test that fails is run once more: under Wine a test program now and then
# ends at its start, before its first line, when the machine is loaded. A
# test that fails twice fails the run.
ctest --test-dir "$build" --output-on-failure --timeout 600 --repeat until-pass:2 "$@"

# The installer, which the check below installs and removes again.
tools/make-installer.sh "$build" >/dev/null

# The editor's real windows under Wine on an X server of its own, driven
# through xdotool and compared with the Linux build's (build-sanitize, when
# ./test.sh has built it).
tools/check-windows-gui.sh "$build"

# What a Windows user gets: the programs, the samples and the manuals as
# text, as an installer and as a zip.
(cd "$build" && cpack -G ZIP >/dev/null)
echo "test-windows: $(ls "$PWD/$build"/tbltool-*-setup.exe) $(ls "$PWD/$build"/tbltool-*-win64.zip)"
