#!/usr/bin/env python3
"""Times start-up of two builds side by side: `tblcli list` of a small table
(HonorBase.tbl from the build's examples) and the editor's launcher (tbltool
on Qt's offscreen platform, ended by SIGTERM after a moment: the CPU it
used is its start, as it idles afterwards). The pairs run interleaved, old
then new; the median CPU of each and the ratio new / old are printed. The
layouts are read from their data files at start: this holds that cost to
the compiled-in layouts it replaced.

Usage: bench/cli/bench_startup.py OLD_BUILD NEW_BUILD [--runs N]
(Release builds, each with editor/cli/tblcli, editor/gui/tbltool and examples/).
"""
import argparse
import os
import statistics

from bench_timing import measure


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("old")
    parser.add_argument("new")
    parser.add_argument("--runs", type=int, default=30)
    args = parser.parse_args()
    os.environ["QT_QPA_PLATFORM"] = "offscreen"

    def commands(build):
        build = os.path.abspath(build)
        table = os.path.join(build, "examples/HonorBase.tbl")
        return {
            "tblcli list HonorBase.tbl": ([os.path.join(build, "editor/cli/tblcli"), "list", table],
                                          (0,)),
            "launcher": (["timeout", "-s", "TERM", "0.6", os.path.join(build, "editor/gui/tbltool")],
                         (0, 124)),
        }

    old, new = commands(args.old), commands(args.new)
    for name in old:
        cpu = {"old": [], "new": []}
        for _ in range(args.runs):
            for which, table in (("old", old), ("new", new)):
                command, ok = table[name]
                cpu[which].append(measure(command, ok).cpu)
        o, n = statistics.median(cpu["old"]), statistics.median(cpu["new"])
        print("%-28s old %.1f ms  new %.1f ms CPU (medians of %d)  new/old %.2f"
              % (name, o * 1000, n * 1000, args.runs, n / o if o else float("nan")))


if __name__ == "__main__":
    main()
