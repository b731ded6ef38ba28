#!/usr/bin/env python3
"""Times one-record writes: `tblcli save` and `tblcli add` on an ObjectUp.tbl
of each size given, against the sqlite3 shell doing the same one-row UPDATE
and INSERT in a database of the same rows (synchronous=FULL, the rollback
journal: both make the change durable before they return), in the same run,
the pairs run interleaved. A one-record write should cost the same at every
size. Prints the best of several runs: CPU time, wall time beside it, and
the peak memory.

Usage: bench/cli/bench_one_record.py [--tblcli PATH] [--sizes 1000,1000000] [--runs N]
(a Release build is best; the sqlite3 shell is the Debian package sqlite3:
tools/install-deps.sh sqlite3).
"""
import os
import shutil
import sqlite3
import struct
import sys
import tempfile

from bench_timing import Timing, measure, tblcli_args


def write_table(path, n):
    with open(path, "wb") as f:
        f.write(struct.pack("<i", n))
        for first in range(0, n, 65536):
            f.write(b"".join(struct.pack("<ii", 100000 + i, i % 7 - 3)
                             for i in range(first, min(n, first + 65536))))


def write_database(path, n):
    db = sqlite3.connect(path)
    db.execute("CREATE TABLE t (k INTEGER PRIMARY KEY, v INTEGER NOT NULL)")
    db.executemany("INSERT INTO t VALUES (?, ?)", ((100000 + i, i % 7 - 3) for i in range(n)))
    db.commit()
    db.close()


def interleaved(commands, runs):
    """Each command once per round, `runs` rounds: the best CPU and wall
    time of each, and its largest peak."""
    timings = {name: [] for name in commands}
    for round_ in range(runs):
        for name, command in commands.items():
            timings[name].append(measure(command(round_), (0,)))
    return {name: Timing(min(t.cpu for t in ts), min(t.wall for t in ts), max(t.peak for t in ts))
            for name, ts in timings.items()}


def main():
    args = tblcli_args(__doc__, 9, sizes={"default": "1000,1000000",
                                          "help": "table sizes, comma-separated"})
    sqlite_shell = shutil.which("sqlite3")
    if not sqlite_shell:
        sys.exit("needs the sqlite3 shell: tools/install-deps.sh sqlite3")
    sizes = [int(s) for s in args.sizes.split(",")]
    sync = "PRAGMA synchronous=FULL; PRAGMA journal_mode=DELETE;"
    results = {}
    with tempfile.TemporaryDirectory(dir=os.environ.get("TBL_BENCH_DIR")) as folder:
        for n in sizes:
            table = os.path.join(folder, f"{n}", "ObjectUp.tbl")
            os.makedirs(os.path.dirname(table))
            database = os.path.join(folder, f"{n}.db")
            write_table(table, n)
            write_database(database, n)
            middle = n // 2
            results[n] = interleaved({
                "tblcli save": lambda r: [args.tblcli, "save", table, str(middle), f"Edit2={r}"],
                "sqlite3 UPDATE": lambda r: [sqlite_shell, database,
                                             f"{sync} UPDATE t SET v={r} WHERE k={100000 + middle};"],
                "tblcli add": lambda r: [args.tblcli, "add", table, f"Edit1={-1 - r}", "Edit2=1"],
                "sqlite3 INSERT": lambda r: [sqlite_shell, database,
                                             f"{sync} INSERT INTO t VALUES ({-1 - r}, 1);"],
            }, args.runs)

    print(f"ObjectUp.tbl (8-byte records) against a sqlite3 table (k INTEGER PRIMARY KEY, v), "
          f"best of {args.runs} interleaved runs; CPU time (wall time beside it), peak memory")
    for n in sizes:
        for name, t in results[n].items():
            print(f"{n:>10} records  {name:15} {t.cpu * 1000:7.2f} ms  ({t.wall * 1000:7.2f} ms)"
                  f"  {t.peak / 1024:6.1f} MiB")
    for n in sizes:
        r = results[n]
        print(f"{n:>10} records  save / UPDATE {r['tblcli save'].cpu / r['sqlite3 UPDATE'].cpu:.2f}, "
              f"add / INSERT {r['tblcli add'].cpu / r['sqlite3 INSERT'].cpu:.2f} (goal: at most 1)")
    if len(sizes) > 1:
        small, large = results[sizes[0]], results[sizes[-1]]
        for name in ("tblcli save", "tblcli add"):
            print(f"{name}: {sizes[-1]} against {sizes[0]} records "
                  f"{large[name].cpu / small[name].cpu:.2f} (goal: at most 1.2)")


if __name__ == "__main__":
    main()
