#!/usr/bin/env bash
# Builds Qt for 64-bit Windows (static, mingw-w64) from Debian's own qtbase
# source package, the same version as the host's Qt tools, and keeps it in
# a cache outside the clone. Prints the folder Qt is installed in; a later
# run with the same Qt version and options prints it again at once.
#
# Only what the editor and its tests use is built: Core, Gui, Widgets and
# Test, with the windows, offscreen and minimal platform plugins. The build
# happens in a temporary folder and is moved into place only once installed
# whole, so an interrupted build never passes for a finished one.
#
# Environment: TBL_QT_JOBS (parallel jobs, default the machine's cores, at
# most 8), TBL_CACHE_DIR (default ${XDG_CACHE_HOME:-$HOME/.cache}/tbltool).
set -euo pipefail

version=$(dpkg-query -W -f='${Version}' qt6-base-dev)
jobs=${TBL_QT_JOBS:-$(nproc)}
[ "$jobs" -gt 8 ] && jobs=8

# The options that shape the result; the cache's name carries their sum.
configure_options=(
  -xplatform win32-g++ -device-option CROSS_COMPILE=x86_64-w64-mingw32-
  -qt-host-path /usr -release -static -static-runtime
  -nomake examples -nomake tests -no-opengl -no-dbus -no-icu -no-glib
  -qt-zlib -qt-libpng -qt-libjpeg -qt-freetype -qt-pcre -qt-harfbuzz
  -no-feature-network -no-feature-sql -no-feature-xml -no-feature-printsupport
  -no-feature-concurrent -no-feature-tabletevent -no-feature-vulkan
)
cmake_options=(
  -DCMAKE_SYSTEM_NAME=Windows -DCMAKE_SYSTEM_PROCESSOR=x86_64
  -DCMAKE_C_COMPILER=x86_64-w64-mingw32-gcc-posix
  -DCMAKE_CXX_COMPILER=x86_64-w64-mingw32-g++-posix
  -DCMAKE_RC_COMPILER=x86_64-w64-mingw32-windres
  -DCMAKE_FIND_ROOT_PATH=/usr/x86_64-w64-mingw32
  -DCMAKE_FIND_ROOT_PATH_MODE_PROGRAM=NEVER
  -DCMAKE_FIND_ROOT_PATH_MODE_LIBRARY=ONLY
  -DCMAKE_FIND_ROOT_PATH_MODE_INCLUDE=ONLY
  -DCMAKE_FIND_ROOT_PATH_MODE_PACKAGE=ONLY
  -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake
  -DQt6HostInfo_DIR=/usr/lib/x86_64-linux-gnu/cmake/Qt6HostInfo
  # The source package leaves out the Wintab headers tablets need.
  -DFEATURE_tabletevent=OFF
)
key=$(printf '%s\n' "$version" "${configure_options[@]}" "${cmake_options[@]}" | sha256sum | cut -c1-12)
cache=${TBL_CACHE_DIR:-${XDG_CACHE_HOME:-$HOME/.cache}/tbltool}
prefix="$cache/qt-${version%%+*}-win64-$key"

if [ -f "$prefix/.complete" ]; then
  echo "$prefix"
  exit 0
fi

mkdir -p "$cache"
work=$(mktemp -d "$cache/.qt-build.XXXXXX")
trap 'rm -rf "$work"' EXIT
trap 'exit 1' INT TERM HUP
echo "build-qt-windows: building Qt $version for Windows in $work ($jobs jobs)" >&2

# A private apt configuration that adds a source entry beside each entry of
# the machine's Debian archive, so that no system file changes.
apt="$work/apt"
mkdir -p "$apt/lists/partial" "$apt/cache/archives/partial" "$apt/sources.list.d"
: >"$apt/sources.list"
for f in /etc/apt/sources.list.d/*.sources; do
  [ -f "$f" ] || continue
  # deb822 entries: each paragraph naming the Debian archive, as deb-src.
  awk -v RS= -v ORS='\n\n' '/debian-archive-keyring|deb\.debian\.org/ && /Types:.*deb/ {
        gsub(/Types:[^\n]*/, "Types: deb-src"); print }' "$f" >>"$apt/sources.list.d/debian-src.sources"
done
for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
  [ -f "$f" ] || continue
  grep -E '^deb[[:space:]].*debian\.org' "$f" | sed 's/^deb[[:space:]]/deb-src /' >>"$apt/sources.list" || true
done
apt_options=(
  -o Dir::Etc::SourceList="$apt/sources.list"
  -o Dir::Etc::SourceParts="$apt/sources.list.d"
  -o Dir::State::Lists="$apt/lists"
  -o Dir::Cache="$apt/cache"
  -o Dir::Cache::pkgcache= -o Dir::Cache::srcpkgcache=
  -o APT::Sandbox::User=root
)
# dpkg-source's warnings about Debian's own patches go to the log.
(cd "$work" && apt-get "${apt_options[@]}" update -qq &&
  apt-get "${apt_options[@]}" source -qq "qt6-base=$version") >"$work/source.log" 2>&1 || {
  cat "$work/source.log" >&2
  exit 1
}
src=$(find "$work" -maxdepth 1 -type d -name 'qt6-base-*' | head -n1)
[ -n "$src" ] || { echo "build-qt-windows: no qt6-base source unpacked" >&2; exit 1; }

install="$work/install"
mkdir -p "$work/build"
(cd "$work/build" &&
  "$src/configure" -prefix "$install" "${configure_options[@]}" -- -G Ninja "${cmake_options[@]}" \
    >"$work/configure.log" 2>&1) || {
  tail -n 40 "$work/configure.log" >&2
  exit 1
}
cmake --build "$work/build" --parallel "$jobs" >"$work/build.log" 2>&1 || {
  grep -m 20 -B 2 -A 10 'error' "$work/build.log" >&2 || tail -n 40 "$work/build.log" >&2
  exit 1
}
cmake --install "$work/build" >/dev/null

# Into place only now, whole; a build of the same key finished meanwhile wins.
touch "$install/.complete"
if [ -f "$prefix/.complete" ]; then
  echo "$prefix"
  exit 0
fi
rm -rf "$prefix"
mv "$install" "$prefix"
echo "$prefix"
