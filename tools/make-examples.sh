#!/usr/bin/env bash
# Builds the sample tables from their readable sources, examples/src/*.csv
# (as `tblcli export` writes them), with `tblcli import`, into OUT (one
# NAME.tbl per NAME.csv). The build runs it and puts them in examples/ of the
# build folder; the source tree is only read.
# Usage: tools/make-examples.sh [path/to/tblcli [OUT [RUNNER...]]]
#   without arguments: builds tblcli in build-release/ and writes
#   build-release/examples/. RUNNER runs tblcli where it cannot run itself
#   (a cross build's tblcli.exe under Wine).
set -euo pipefail
cd "$(dirname "$0")/.."

tblcli=${1:-}
out=${2:-}
runner=("${@:3}")
if [ -z "$tblcli" ]; then
  build=build-release
  if [ ! -x "$build/editor/cli/tblcli" ]; then
    cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTBL_BUILD_TESTS=OFF -DTBL_BUILD_BENCH=OFF >/dev/null
    cmake --build "$build" --target tblcli >/dev/null
  fi
  tblcli=$build/editor/cli/tblcli
  out=${out:-$build/examples}
fi
[ -n "$out" ] || { echo "usage: $0 [TBLCLI [OUT]]" >&2; exit 2; }

mkdir -p "$out"
for src in examples/src/*.csv; do
  "${runner[@]}" "$tblcli" import "$out/$(basename "$src" .csv).tbl" "$src"
done
