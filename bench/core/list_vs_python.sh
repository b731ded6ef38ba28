#!/usr/bin/env bash
# Times `tblcli list` of a million-record ObjectUp.tbl against list_objectup.py.
# Usage: bench/core/list_vs_python.sh [BUILD_DIR]   (a Release build is best)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../../build-release}
tblcli=$build/editor/cli/tblcli
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
python3 - "$dir/ObjectUp.tbl" <<'PY'
import struct, sys
n = 1_000_000
with open(sys.argv[1], "wb") as f:
    f.write(struct.pack("<i", n))
    f.write(b"".join(struct.pack("<ii", i, -i) for i in range(n)))
PY
cmp <("$tblcli" list "$dir/ObjectUp.tbl") <(python3 "$here/list_objectup.py" "$dir/ObjectUp.tbl") \
  && echo "outputs agree"
best() {  # the best of five runs, in milliseconds
  local best=999999
  for _ in 1 2 3 4 5; do
    local t0 t1
    t0=$(date +%s%N); "$@" > /dev/null; t1=$(date +%s%N)
    local ms=$(( (t1 - t0) / 1000000 ))
    (( ms < best )) && best=$ms
  done
  echo "$best"
}
c=$(best "$tblcli" list "$dir/ObjectUp.tbl")
p=$(best python3 "$here/list_objectup.py" "$dir/ObjectUp.tbl")
echo "tblcli list: ${c} ms   python struct: ${p} ms   ratio: $(( p / (c > 0 ? c : 1) ))x"
