#!/usr/bin/env bash
# Makes the Windows installer BUILD/tbltool-VERSION-setup.exe with NSIS from
# what `cmake --install` puts in place for a Windows build (tbltool.exe,
# tblcli.exe, the samples, the manuals as text). Prints its path.
# Usage: tools/make-installer.sh [BUILD]   (default build-windows)
set -euo pipefail
cd "$(dirname "$0")/.."

build=$(realpath "${1:-build-windows}")
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
[ -n "$version" ] || { echo "make-installer: no project version in $build/CMakeCache.txt" >&2; exit 1; }

stage="$build/installer/stage"
rm -rf "$build/installer"
mkdir -p "$stage"
cmake --install "$build" --prefix "$stage" --strip >/dev/null

# The files as NSIS commands: installed folder by folder, deleted one by one
# (the folders last, deepest first, each only if left empty).
files="$build/installer/files.nsh"
unfiles="$build/installer/unfiles.nsh"
: >"$files"
: >"$unfiles"
winpath() { printf '%s' "${1//\//\\}"; }
while IFS= read -r dir; do
  rel=${dir#"$stage"}
  rel=${rel#/}
  printf 'SetOutPath "$INSTDIR%s"\n' "$(winpath "${rel:+/$rel}")" >>"$files"
  while IFS= read -r file; do
    printf 'File "%s"\n' "$file" >>"$files"
    printf 'Delete "$INSTDIR\\%s"\n' "$(winpath "${file#"$stage"/}")" >>"$unfiles"
  done < <(find "$dir" -maxdepth 1 -type f | LC_ALL=C sort)
done < <(find "$stage" -type d | LC_ALL=C sort)
printf 'SetOutPath "$INSTDIR"\n' >>"$files"
while IFS= read -r dir; do
  printf 'RMDir "$INSTDIR\\%s"\n' "$(winpath "${dir#"$stage"/}")" >>"$unfiles"
done < <(find "$stage" -mindepth 1 -type d | LC_ALL=C sort -r)

out="$build/tbltool-$version-setup.exe"
makensis -V2 -INPUTCHARSET UTF8 -DVERSION="$version" -DSTAGE="$stage" -DFILES="$files" \
  -DUNFILES="$unfiles" -DOUTFILE="$out" data/windows/tbltool.nsi >&2
echo "$out"
