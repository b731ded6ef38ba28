#!/usr/bin/env bash
# Sets up the machine, builds everything with AddressSanitizer and
# UndefinedBehaviorSanitizer, and runs every test through CTest, then the
# fuzz smoke test.
#   ./test.sh                 everything (what CI runs)
#   ./test.sh -R PATTERN      only the CTest tests matching PATTERN, no fuzz
#                             smoke (any arguments go to ctest)
set -euo pipefail
cd "$(dirname "$0")"
tools/install-deps.sh

build=build-sanitize
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTBL_SANITIZE=ON -DTBL_BUILD_BENCH=OFF -DTBL_BUILD_TESTS=ON -DTBL_BUILD_GUI=ON -DTBL_BUILD_SERVER=ON \
  -DTBL_WARNINGS_AS_ERRORS=ON
cmake --build "$build" --parallel "${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}"

# Formatting of every source, clang-tidy on the ones this branch changed.
tools/lint.sh "$build"

export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:strict_string_checks=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export LSAN_OPTIONS=suppressions="$PWD/tools/lsan.supp"
ctest --test-dir "$build" --output-on-failure --timeout 600 "$@"

# The fuzz targets, built with clang in build-fuzz/, a few seconds each;
# left out when the run was narrowed to some tests.
if [ $# -eq 0 ]; then
  tools/fuzz.sh smoke
fi
