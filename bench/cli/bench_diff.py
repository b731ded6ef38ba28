#!/usr/bin/env python3
"""Times `tblcli diff` of two million-record ObjectUp.tbl files that differ in
1% of their records against one `tblcli export` of such a file, in the same
run; also `tblcli check` of one file. Prints the best of several runs and
each command's peak memory.

Usage: bench/cli/bench_diff.py [--tblcli PATH] [--records N] [--runs N]
(a Release build is best: build-bench/editor/cli/tblcli).
"""
import os
import random
import struct
import subprocess
import tempfile

from bench_timing import best, tblcli_args



def write_tables(a, b, n, seed):
    """A of n records (key, value) with keys in order; B the same with 1% of
    the values changed. Written piece by piece, so this process stays small:
    a child's peak memory counts its parent's at the fork."""
    rng = random.Random(seed)
    changed = set(rng.sample(range(n), n // 100))
    with open(a, "wb") as fa, open(b, "wb") as fb:
        header = struct.pack("<i", n)
        fa.write(header)
        fb.write(header)
        for first in range(0, n, 65536):
            rows = [(i, rng.randrange(-(1 << 31), 1 << 31)) for i in range(first, min(n, first + 65536))]
            fa.write(b"".join(struct.pack("<ii", k, v) for k, v in rows))
            fb.write(b"".join(struct.pack("<ii", k, v ^ (i in changed)) for i, (k, v) in
                              zip(range(first, first + len(rows)), rows)))


def main():
    args = tblcli_args(__doc__, 5)

    n = args.records
    with tempfile.TemporaryDirectory() as tmp:
        a = os.path.join(tmp, "a", "ObjectUp.tbl")
        b = os.path.join(tmp, "b", "ObjectUp.tbl")
        os.makedirs(os.path.dirname(a))
        os.makedirs(os.path.dirname(b))
        write_tables(a, b, n, 20261216)

        summary = subprocess.run([args.tblcli, "diff", a, b], capture_output=True, text=True)
        print("diff says:", summary.stdout.splitlines()[-1])

        diff_t, _, diff_m = best([args.tblcli, "diff", a, b], args.runs)
        export_t, _, export_m = best([args.tblcli, "export", a], args.runs)
        check_t, _, check_m = best([args.tblcli, "check", a], args.runs)
        base_m = best([args.tblcli, "tables"], 1).peak

    size_mib = (4 + 8 * n) / (1 << 20)
    print(f"{n} records of 8 bytes ({size_mib:.1f} MiB a file), best of {args.runs} runs, CPU time")
    print(f"tblcli export A:  {export_t * 1000:8.1f} ms   peak {export_m / 1024:7.1f} MiB")
    print(f"tblcli diff A B:  {diff_t * 1000:8.1f} ms   peak {diff_m / 1024:7.1f} MiB"
          f"   ({(diff_m - base_m) * 1024 / (2 * n):.1f} bytes per record of A and B)")
    print(f"tblcli check A:   {check_t * 1000:8.1f} ms   peak {check_m / 1024:7.1f} MiB")
    print(f"(a tblcli that only prints its table list peaks at {base_m / 1024:.1f} MiB)")
    print(f"diff / export: {diff_t / export_t:.2f} (goal: at most 2)")


if __name__ == "__main__":
    main()
