#!/usr/bin/env bash
# Renders docs/launcher.png, docs/TObjectBase.png, docs/TObjectBase-find.png and
# docs/TSkillLevelBase.png from the sample tables the build puts in
# BUILD/examples/, on Qt's offscreen platform.
# Usage: tools/screenshots.sh [BUILD]   (default build-release)
set -euo pipefail
cd "$(dirname "$0")/.."

build=${1:-build-release}
if [ ! -x "$build/editor/gui/tbl_screenshots" ] || [ ! -d "$build/examples" ]; then
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTBL_BUILD_TESTS=OFF -DTBL_BUILD_BENCH=OFF >/dev/null
  cmake --build "$build" --target tbl_screenshots examples >/dev/null
fi
mkdir -p docs
QT_QPA_PLATFORM=offscreen "$build/editor/gui/tbl_screenshots" "$build/examples" docs
