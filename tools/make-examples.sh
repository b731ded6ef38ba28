#!/usr/bin/env bash
# Builds examples/*.tbl from the readable sources in examples/src/ with
# tblcli: one record per line, BOX=TEXT fields separated by tabs.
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

for src in examples/src/*.txt; do
  table=examples/$(basename "$src" .txt).tbl
  : > "$table"  # tblcli never creates a file
  while IFS= read -r line || [ -n "$line" ]; do
    case "$line" in '' | '#'*) continue ;; esac
    IFS=$'\t' read -r -a fields <<< "$line"
    "$tblcli" add "$table" "${fields[@]}" >/dev/null
  done < "$src"
  echo "$table: $("$tblcli" list "$table" | wc -l) records"
done
