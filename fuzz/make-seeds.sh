#!/usr/bin/env bash
# Builds the fuzz seeds that must be binary, into OUT/table and OUT/cp936:
# for the table target, a plan line followed by the first records of each
# sample table; for the codec, a few code page 936 texts.
# Usage: fuzz/make-seeds.sh EXAMPLES_DIR OUT
set -euo pipefail
examples=$1
out=$2
mkdir -p "$out/table" "$out/cp936"

ops=(add save delete)
hows=(fail kill fail)
i=0
for table in "$examples"/*.tbl; do
  [ -e "$table" ] || break
  name=$(basename "$table")
  size=$(stat -c %s "$table")
  # The record size is the one the sample's record count gives.
  count=$(od -An -t u4 -N 4 "$table" | tr -d ' ')
  [ "${count:-0}" -gt 0 ] || continue
  record=$(((size - 4) / count))
  op=${ops[i % 3]}
  how=${hows[i % 3]}
  {
    printf '%s %s 0 %d %s 1 %s\n' "$name" "$op" $((1 + i % 7)) "$how" '新的 text'
    # Two records and, for every other table, half a third one: stray bytes.
    head -c $((4 + 2 * record + (i % 2) * record / 2)) "$table"
  } > "$out/table/$name"
  i=$((i + 1))
done
printf 'HonorBase.tbl delete 0 1 fail 1 x\n' > "$out/table/empty"

# 青铜剑, the euro sign, a lead byte without its trail, a bad trail, 0xFF.
printf '\xc7\xe0\xcd\xad\xbd\xa3' > "$out/cp936/text"
printf 'a\x80b' > "$out/cp936/euro"
printf 'abc\x81' > "$out/cp936/cut"
printf '\x81\x7f\xfe\xff\xff' > "$out/cp936/bad"
