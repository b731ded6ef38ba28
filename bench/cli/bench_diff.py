#!/usr/bin/env python3
"""Times `tblcli diff` of two million-record ObjectUp.tbl files that differ in
1% of their records against one `tblcli export` of such a file, in the same
run; also `tblcli check` of one file. Prints the best of several runs and
each command's peak memory.

Usage: bench/cli/bench_diff.py [--tblcli PATH] [--records N] [--runs N]
(a Release build is best: build-bench/editor/cli/tblcli).
"""
import argparse
import os
import random
import struct
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))


def write_table(path, records):
    with open(path, "wb") as f:
        f.write(struct.pack("<i", len(records)))
        f.write(b"".join(struct.pack("<ii", key, value) for key, value in records))


def run(command, runs):
    """Best wall time in seconds and the largest peak memory in KiB."""
    best, peak = float("inf"), 0
    for _ in range(runs):
        with open(os.devnull, "wb") as sink:
            start = time.perf_counter()
            proc = subprocess.Popen(command, stdout=sink)
            _, status, usage = os.wait4(proc.pid, 0)
            elapsed = time.perf_counter() - start
        code = os.waitstatus_to_exitcode(status)
        if code not in (0, 1):
            sys.exit(f"{' '.join(command)} exited {code}")
        best = min(best, elapsed)
        peak = max(peak, usage.ru_maxrss)
    return best, peak


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--tblcli", default=os.path.join(HERE, "../../build-bench/editor/cli/tblcli"))
    parser.add_argument("--records", type=int, default=1_000_000)
    parser.add_argument("--runs", type=int, default=5)
    args = parser.parse_args()

    rng = random.Random(20261216)
    n = args.records
    records = [(i, rng.randrange(-(1 << 31), 1 << 31)) for i in range(n)]
    changed = list(records)
    for i in rng.sample(range(n), n // 100):
        changed[i] = (changed[i][0], changed[i][1] ^ 1)

    with tempfile.TemporaryDirectory() as tmp:
        a = os.path.join(tmp, "a", "ObjectUp.tbl")
        b = os.path.join(tmp, "b", "ObjectUp.tbl")
        os.makedirs(os.path.dirname(a))
        os.makedirs(os.path.dirname(b))
        write_table(a, records)
        write_table(b, changed)

        summary = subprocess.run([args.tblcli, "diff", a, b], capture_output=True, text=True)
        print("diff says:", summary.stdout.splitlines()[-1])

        diff_t, diff_m = run([args.tblcli, "diff", a, b], args.runs)
        export_t, export_m = run([args.tblcli, "export", a], args.runs)
        check_t, check_m = run([args.tblcli, "check", a], args.runs)

    size_mib = (4 + 8 * n) / (1 << 20)
    print(f"{n} records of 8 bytes ({size_mib:.1f} MiB a file), best of {args.runs} runs")
    print(f"tblcli export A:  {export_t * 1000:8.1f} ms   peak {export_m / 1024:7.1f} MiB")
    print(f"tblcli diff A B:  {diff_t * 1000:8.1f} ms   peak {diff_m / 1024:7.1f} MiB"
          f"   ({diff_m * 1024 / (2 * n):.1f} bytes per record of A and B)")
    print(f"tblcli check A:   {check_t * 1000:8.1f} ms   peak {check_m / 1024:7.1f} MiB")
    print(f"diff / export: {diff_t / export_t:.2f} (goal: at most 2)")


if __name__ == "__main__":
    main()
