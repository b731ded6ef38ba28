#!/usr/bin/env python3
"""Times `tblcli merge` of three million-record ObjectUp.tbl files against one
`tblcli export` of such a file, in the same run. Each side changes 1% of the
base's records (a few of them the same records, a few in the same box, so
there are conflicts), deletes some and adds some. Prints the best of several
runs and each command's peak memory against the goal: the three files' size
plus 32 bytes per record.

Usage: bench/cli/bench_merge.py [--tblcli PATH] [--records N] [--runs N]
                                [--shuffled] [--dir DIR]
(a Release build is best: build-bench/editor/cli/tblcli). --shuffled writes
the records in no key order, which makes the merge sort them; --dir puts the
files on a disk of one's choosing (the merge's output is made durable).
"""
import os
import random
import struct
import subprocess
import tempfile

from bench_timing import best, tblcli_args



def write_sides(paths, n, seed, shuffled):
    """base: n records (key, value); ours and theirs each change the value of
    1% of them, delete 0.1% and add 0.1% new keys. Written in pieces, so this
    process stays small."""
    rng = random.Random(seed)
    values = [rng.randrange(-(1 << 31), 1 << 31) for _ in range(n)]
    keys = list(range(n))
    if shuffled:
        rng.shuffle(keys)
    sides = []
    for side in range(2):
        changed = set(rng.sample(range(n), n // 100))
        deleted = set(rng.sample(range(n), n // 1000))
        added = [(n + side * n + i, rng.randrange(1 << 31)) for i in range(n // 1000)]
        sides.append((changed, deleted, added))

    def records(side):
        for k in keys:
            if side is None:
                yield k, values[k]
                continue
            changed, deleted, _ = sides[side]
            if k in deleted:
                continue
            yield k, values[k] ^ (1 + side) if k in changed else values[k]
        if side is not None:
            yield from sides[side][2]

    counts = []
    for path, side in zip(paths, (None, 0, 1)):
        rows = list(records(side))
        counts.append(len(rows))
        with open(path, "wb") as f:
            f.write(struct.pack("<i", len(rows)))
            for first in range(0, len(rows), 65536):
                f.write(b"".join(struct.pack("<ii", k, v) for k, v in rows[first:first + 65536]))
    return counts


def main():
    args = tblcli_args(__doc__, 5, shuffled={"action": "store_true"}, dir={"default": None})

    n = args.records
    with tempfile.TemporaryDirectory(dir=args.dir) as tmp:
        base, ours, theirs = (os.path.join(tmp, name) for name in ("base", "ObjectUp.tbl", "theirs"))
        out = os.path.join(tmp, "merged.tbl")
        counts = write_sides((base, ours, theirs), n, 20261216, args.shuffled)
        size = sum(os.path.getsize(p) for p in (base, ours, theirs))

        merge = [args.tblcli, "merge", base, ours, theirs, "-o", out]
        said = subprocess.run(merge, capture_output=True, text=True)
        print("merge says:", said.stderr.splitlines()[-1])

        merge_t, merge_w, merge_m = best(merge, args.runs)
        export_t, export_w, export_m = best([args.tblcli, "export", ours], args.runs)

    records = sum(counts)
    goal_kib = (size + 32 * records) / 1024
    print(f"base {counts[0]}, ours {counts[1]}, theirs {counts[2]} records of 8 bytes"
          f"{' in no key order' if args.shuffled else ''}; best of {args.runs} runs")
    print(f"tblcli export OURS:             CPU {export_t * 1000:7.1f} ms   wall {export_w * 1000:7.1f} ms"
          f"   peak {export_m / 1024:7.1f} MiB")
    print(f"tblcli merge BASE OURS THEIRS:  CPU {merge_t * 1000:7.1f} ms   wall {merge_w * 1000:7.1f} ms"
          f"   peak {merge_m / 1024:7.1f} MiB")
    print(f"merge / export, CPU time: {merge_t / export_t:.2f} (goal: at most 2); wall time: "
          f"{merge_w / export_w:.2f}")
    print(f"merge's peak against the three files ({size / (1 << 20):.1f} MiB) + 32 bytes per record "
          f"({goal_kib / 1024:.1f} MiB in all): {merge_m / goal_kib:.2f} (goal: at most 1); beyond the "
          f"files {(merge_m * 1024 - size) / records:.1f} bytes per record of the three, "
          f"{(merge_m * 1024 - size) / counts[0]:.1f} per record of one")


if __name__ == "__main__":
    main()
