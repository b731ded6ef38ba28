"""Times one command as a whole process, for the comparison scripts beside
this file. The machine may be shared, so CPU time (user + system, from
wait4) is the figure to compare, with wall time beside it."""
import argparse
import os
import subprocess
import sys
import tempfile
import time
from typing import NamedTuple

GNU_TIME = "/usr/bin/time"


class Timing(NamedTuple):
    cpu: float  # seconds, user + system
    wall: float  # seconds
    peak: int  # KiB of resident memory at the most


def measure(command, ok=(0, 1)):
    """One run. The peak comes from GNU time when it is installed: a child
    forked from this script would count the script's own memory in its peak.
    An exit status outside `ok` ends the script."""
    with tempfile.NamedTemporaryFile("r") as report, open(os.devnull, "wb") as sink:
        wrapped = command
        if os.path.exists(GNU_TIME):
            wrapped = [GNU_TIME, "-q", "-f", "%M", "-o", report.name] + command
        start = time.perf_counter()
        proc = subprocess.Popen(wrapped, stdout=sink, stderr=sink)
        _, status, usage = os.wait4(proc.pid, 0)
        wall = time.perf_counter() - start
        code = os.waitstatus_to_exitcode(status)
        if code not in ok:
            sys.exit(f"{' '.join(command)} exited {code}")
        measured = report.read().strip()
        peak = int(measured) if measured.isdigit() else usage.ru_maxrss
    return Timing(usage.ru_utime + usage.ru_stime, wall, peak)


def best(command, runs, ok=(0, 1), before=None):
    """The best CPU and wall time of `runs` runs and the largest peak;
    `before` runs ahead of each run, untimed."""
    timings = []
    for _ in range(runs):
        if before:
            before()
        timings.append(measure(command, ok))
    return Timing(min(t.cpu for t in timings), min(t.wall for t in timings),
                  max(t.peak for t in timings))


def tblcli_args(doc, runs, **more):
    """The options every tblcli comparison takes: --tblcli, --records, --runs;
    `more` adds script-specific flags as argparse keyword dictionaries."""
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description=doc.splitlines()[0])
    parser.add_argument("--tblcli", default=os.path.join(here, "../../build-bench/editor/cli/tblcli"))
    parser.add_argument("--records", type=int, default=1_000_000)
    parser.add_argument("--runs", type=int, default=runs)
    for flag, options in more.items():
        parser.add_argument("--" + flag, **options)
    return parser.parse_args()
