#!/usr/bin/env bash
# Builds the Debian package tbltool_VERSION_ARCH.deb in build-package/ from a
# Release build with Debian's hardening flags, and prints its path.
#
#   tools/package.sh [BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
tools/install-deps.sh
build=${1:-build-package}
launcher=$(command -v ccache || true)

# Debian's compiler and linker flags, with every hardening feature (stack
# protector, fortify, relro and bind now).
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
# Given as cache values, so that an existing build takes them too. Warnings
# stay warnings here, as in any build from the sources: the package is built
# as a distributor would build it, and the team's warnings fail ./test.sh.
cxxflags="$(dpkg-buildflags --get CXXFLAGS) $(dpkg-buildflags --get CPPFLAGS)"
ldflags=$(dpkg-buildflags --get LDFLAGS)
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
  -DCMAKE_CXX_FLAGS="$cxxflags" -DCMAKE_EXE_LINKER_FLAGS="$ldflags" \
  -DTBL_SANITIZE=OFF -DTBL_BUILD_TESTS=OFF -DTBL_BUILD_BENCH=OFF -DTBL_BUILD_FUZZ=OFF \
  -DTBL_BUILD_GUI=ON -DTBL_BUILD_SERVER=ON -DTBL_WARNINGS_AS_ERRORS=OFF \
  ${launcher:+-DCMAKE_CXX_COMPILER_LAUNCHER=$launcher} >&2
cmake --build "$build" --parallel "${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}" >&2
rm -f "$build"/tbltool_*.deb
(cd "$build" && cpack -G DEB >&2)
ls "$PWD/$build"/tbltool_*.deb
