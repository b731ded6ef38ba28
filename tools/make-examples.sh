#!/usr/bin/env bash
# Builds the sample tables examples/*.tbl from their readable sources,
# examples/src/*.csv (as `tblcli export` writes them), with `tblcli import`.
# The build runs it; the tables are not kept in the repository.
# Usage: tools/make-examples.sh [path/to/tblcli]
set -euo pipefail
cd "$(dirname "$0")/.."

tblcli=${1:-}
if [ -z "$tblcli" ]; then
  build=build-release
  if [ ! -x "$build/editor/cli/tblcli" ]; then
    cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTBL_BUILD_TESTS=OFF -DTBL_BUILD_BENCH=OFF >/dev/null
    cmake --build "$build" --target tblcli >/dev/null
  fi
  tblcli=$build/editor/cli/tblcli
fi

for src in examples/src/*.csv; do
  "$tblcli" import "examples/$(basename "$src" .csv).tbl" "$src"
done
