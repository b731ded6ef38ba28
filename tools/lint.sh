#!/usr/bin/env bash
# Checks the C++ sources: clang-format on every file, clang-tidy on the files
# changed on this branch. Fails on any finding.
#
#   tools/lint.sh BUILD_DIR       BUILD_DIR holds compile_commands.json
#
# The changed files are those that differ from where the branch left
# origin/main (or main); when HEAD is that very commit, the last commit's.
# TBL_LINT_BASE=REV picks another base; TBL_LINT_BASE=all tidies every source.
# Without git history to compare with, every source is tidied.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:?usage: tools/lint.sh BUILD_DIR}

mapfile -t sources < <(git ls-files -- '*.cpp' '*.h')

echo "lint: clang-format on ${#sources[@]} files"
if ! clang-format --dry-run --Werror "${sources[@]}"; then
  echo "lint: formatting differs; run clang-format -i on the files above" >&2
  exit 1
fi

base=${TBL_LINT_BASE:-}
if [ -z "$base" ]; then
  for ref in origin/main main; do
    if git rev-parse -q --verify "$ref^{commit}" >/dev/null; then
      base=$(git merge-base HEAD "$ref")
      break
    fi
  done
  if [ -n "$base" ] && [ "$base" = "$(git rev-parse HEAD)" ]; then
    base=$(git rev-parse -q --verify HEAD~1 || true)
  fi
  [ -n "$base" ] || base=all
fi

if [ "$base" = all ]; then
  changed=("${sources[@]}")
else
  mapfile -t changed < <(git diff --name-only --diff-filter=ACMR "$base" -- '*.cpp' '*.h')
fi

# Only files the build compiles can be tidied; a changed header is checked
# through the changed files that include it.
mapfile -t tidy < <(python3 - "$build/compile_commands.json" "${changed[@]}" <<'EOF'
import json, os, sys
with open(sys.argv[1]) as f:
    compiled = {os.path.realpath(e["file"]) for e in json.load(f)}
for name in sys.argv[2:]:
    if os.path.realpath(name) in compiled:
        print(name)
EOF
)

if [ ${#tidy[@]} -eq 0 ]; then
  echo "lint: no changed source to tidy (base $base)"
  exit 0
fi
echo "lint: clang-tidy on ${#tidy[@]} changed files (base $base)"
# The build's commands are GCC's; a GCC-only warning switch is no finding.
printf '%s\0' "${tidy[@]}" |
  xargs -0 -n 4 -P "$(nproc)" clang-tidy --quiet --warnings-as-errors='*' -p "$build" \
    --extra-arg=-Wno-unknown-warning-option
