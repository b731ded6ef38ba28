#!/usr/bin/env bash
# Builds the libFuzzer targets of fuzz/ with clang, AddressSanitizer and
# UndefinedBehaviorSanitizer in build-fuzz/, and runs them.
#
#   tools/fuzz.sh smoke               each target for a few seconds (./test.sh does this)
#   tools/fuzz.sh [SECONDS [TARGET...]]
#                                     each TARGET (default: all) for SECONDS (default 600)
#
# Targets: cp936, table, tblcli, xml_include, rules, layout. Inputs that reach new code are
# kept in build-fuzz/fuzz/found/TARGET and used again by the next run; an
# input that breaks a property is written to build-fuzz/fuzz/ as crash-*
# (replay it with build-fuzz/fuzz/fuzz_TARGET FILE).
set -euo pipefail
cd "$(dirname "$0")/.."

build=build-fuzz
seconds=${1:-600}
smoke=0
if [ "$seconds" = smoke ]; then
  smoke=1
  seconds=5
fi
shift || true
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(cp936 table tblcli xml_include rules layout)

CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DTBL_BUILD_FUZZ=ON -DTBL_SANITIZE=ON -DTBL_BUILD_TESTS=OFF -DTBL_BUILD_GUI=OFF \
  -DTBL_BUILD_BENCH=OFF -DTBL_BUILD_SERVER=ON -DTBL_FUZZ_SECONDS="$seconds" \
  -DTBL_WARNINGS_AS_ERRORS=ON >/dev/null
cmake --build "$build" --target fuzz_targets --parallel "${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}"

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:strict_string_checks=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export LSAN_OPTIONS=suppressions="$PWD/tools/lsan.supp"
if [ "$smoke" = 1 ]; then
  exec ctest --test-dir "$build/fuzz" --output-on-failure --timeout 300 --parallel "$(nproc)"
fi
names=()
for t in "${targets[@]}"; do names+=("fuzz\\.$t\$"); done
regex=$(IFS='|'; echo "${names[*]}")
ctest --test-dir "$build/fuzz" --output-on-failure --timeout $((seconds + 300)) -R "$regex" -V
