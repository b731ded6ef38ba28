#!/usr/bin/env python3
"""tblcli export and import against tbl_csv.py (plain struct + csv), side by
side in one run: a 1,000,000-record ObjectUp.tbl and a 20,000-record
NpcBase.tbl. Each figure is the best of --runs runs; the machine may be
shared, so CPU time (user + system, from wait4) is the figure compared, with
wall time beside it. Peak memory per record is the growth of the peak
resident size (GNU time, package `time`) from a table of 1% of the records
to the full one.

    bench/cli/io_vs_python.py --tblcli build-bench/editor/cli/tblcli
"""
import argparse
import csv
import os
import struct
import subprocess
import sys
import tempfile

from bench_timing import best

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
PY = [sys.executable, os.path.join(HERE, "tbl_csv.py")]


def objectup(path, n):
    with open(path, "wb") as f:
        f.write(struct.pack("<i", n))
        f.write(b"".join(struct.pack("<ii", 100000 + i, i % 7 - 3) for i in range(n)))


def npcbase(tblcli, folder, path, n):
    """n records made from the sample's rows, keys renumbered, built by import."""
    with open(os.path.join(ROOT, "examples/src/NpcBase.csv"), encoding="utf-8", newline="") as f:
        rows = list(csv.reader(f))
    source = os.path.join(folder, "npc-source.csv")
    with open(source, "w", encoding="utf-8", newline="") as f:
        w = csv.writer(f)
        w.writerow(rows[0])
        for i in range(n):
            row = list(rows[1 + i % (len(rows) - 1)])
            row[0] = str(30000 + i)
            w.writerow(row)
    if os.path.exists(path):
        os.remove(path)
    subprocess.run([tblcli, "import", path, source], check=True, stdout=subprocess.DEVNULL)


def same(a, b):
    with open(a, "rb") as fa, open(b, "rb") as fb:
        return fa.read() == fb.read()


def compare(name, tblcli, layout, folder, make, n, runs):
    small = max(1, n // 100)
    print("%s, %d records (%d for the memory baseline)" % (name, n, small))
    figures = {}
    for count in (small, n):
        table = os.path.join(folder, "%d" % count, name)
        c_tbl = os.path.join(folder, "%d-tblcli" % count, name)
        os.makedirs(os.path.dirname(table), exist_ok=True)
        os.makedirs(os.path.dirname(c_tbl), exist_ok=True)
        make(table, count)
        c_csv, p_csv = table + ".tblcli.csv", table + ".python.csv"
        p_tbl = table + ".python.tbl"

        def clear():
            if os.path.exists(c_tbl):
                os.remove(c_tbl)

        figures[count] = {
            "export tblcli": best([tblcli, "export", table, "-o", c_csv], runs, (0,)),
            "export python": best(PY + ["export", layout, table, p_csv], runs, (0,)),
            "import tblcli": best([tblcli, "import", c_tbl, c_csv], runs, (0,), clear),
            "import python": best(PY + ["import", layout, c_csv, p_tbl], runs, (0,)),
        }
        checks = (same(c_csv, p_csv), same(c_tbl, table), same(p_tbl, table))
    print("  CSV of both agree: %s; tblcli import gives the table back: %s; python's: %s" % checks)
    for task in ("export", "import"):
        c, p = figures[n][task + " tblcli"], figures[n][task + " python"]
        growth = (figures[n][task + " tblcli"].peak - figures[small][task + " tblcli"].peak) * 1024
        print("  %s: tblcli %.2f s CPU (%.2f s wall, peak %d KB)   python %.2f s CPU (%.2f s wall,"
              " peak %d KB)   %.1fx less CPU, %.1fx less wall   tblcli memory %.0f bytes/record"
              % (task, c.cpu, c.wall, c.peak, p.cpu, p.wall, p.peak, p.cpu / c.cpu, p.wall / c.wall,
                 growth / (n - small)))


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--tblcli", default=os.path.join(ROOT, "build-bench/editor/cli/tblcli"))
    ap.add_argument("--runs", type=int, default=3)
    ap.add_argument("--objectup", type=int, default=1_000_000)
    ap.add_argument("--npcbase", type=int, default=20_000)
    args = ap.parse_args()
    tblcli = os.path.abspath(args.tblcli)
    with tempfile.TemporaryDirectory() as folder:
        compare("ObjectUp.tbl", tblcli, os.path.join(ROOT, "editor/tables/layouts/ObjectUp.toml"),
                folder, objectup, args.objectup, args.runs)
        compare("NpcBase.tbl", tblcli, os.path.join(ROOT, "editor/tables/layouts/NpcBase.toml"),
                folder, lambda path, n: npcbase(tblcli, folder, path, n), args.npcbase, args.runs)


if __name__ == "__main__":
    main()
