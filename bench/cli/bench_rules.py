#!/usr/bin/env python3
"""Times `tblcli check FOLDER` over a folder of two 1,000,000-record tables
held to a ref rule from one to the other, a range and a unique rule, against
`tblcli export` of both tables, in the same run; and `tblcli refs` on that
folder against one export. Prints the best of several runs and each
command's CPU and wall time.

--broken sets the share of records that break each rule (0.001: about
3,000 findings at a million; 0.05 about 150,000), --spread multiplies the
keys, so that they lie too far apart to be looked up by their place, and
--format json times the JSON report.

Usage: bench/cli/bench_rules.py [--tblcli PATH] [--records N] [--runs N]
       [--broken SHARE] [--spread K] [--format text|json]
(a Release build is best: build-bench/editor/cli/tblcli).
"""
import os
import random
import struct
import subprocess
import tempfile

from bench_timing import best, tblcli_args


RULES = """\
[[ref]]
from = "CountryMaterial.Edit2"
to = "ObjectUp.Edit1"

[[range]]
box = "CountryMaterial.Edit3"
min = 0
max = 10

[[unique]]
box = "ObjectUp.Edit2"
"""


def write_folder(folder, n, seed, broken, spread):
    """ObjectUp: n records keyed 0..n-1 (times spread) in a shuffled order,
    unique values but for a share `broken`. CountryMaterial: n records whose
    item is an ObjectUp key but for that share, and whose kind is 0..10 but
    for that share."""
    rng = random.Random(seed)
    keys = list(range(0, n * spread, spread))
    rng.shuffle(keys)
    with open(os.path.join(folder, "ObjectUp.tbl"), "wb") as f:
        f.write(struct.pack("<i", n))
        for first in range(0, n, 65536):
            f.write(b"".join(struct.pack("<ii", keys[i], i * spread if rng.random() > broken else 7)
                             for i in range(first, min(n, first + 65536))))
    with open(os.path.join(folder, "CountryMaterial.tbl"), "wb") as f:
        f.write(struct.pack("<i", n))
        for first in range(0, n, 65536):
            rows = []
            for i in range(first, min(n, first + 65536)):
                item = rng.randrange(1, n) * spread if rng.random() > broken else n * spread + i
                kind = rng.randrange(0, 11) if rng.random() > broken else 99
                rows.append(struct.pack("<iiii", i + 1, item, kind, i % 7))
            f.write(b"".join(rows))
    with open(os.path.join(folder, "tblrules.toml"), "w") as f:
        f.write(RULES)


def main():
    args = tblcli_args(__doc__, 3, broken={"type": float, "default": 0.001},
                       spread={"type": int, "default": 1},
                       format={"choices": ["text", "json"], "default": "text"})
    tblcli = args.tblcli

    with tempfile.TemporaryDirectory(dir=os.environ.get("TBL_BENCH_DIR")) as folder:
        write_folder(folder, args.records, 20261216, args.broken, args.spread)
        up = os.path.join(folder, "ObjectUp.tbl")
        material = os.path.join(folder, "CountryMaterial.tbl")
        found = subprocess.run([tblcli, "check", folder], capture_output=True, text=True)
        kinds = {}
        for line in found.stdout.splitlines():
            code = line.rsplit("[", 1)[-1].split(",")[0] if line.endswith("]") else "per-file"
            kinds[code] = kinds.get(code, 0) + 1
        print("check FOLDER finds:", ", ".join(f"{k} {v}" for k, v in sorted(kinds.items())))

        timed = {
            "export ObjectUp.tbl": best([tblcli, "export", up], args.runs),
            "export CountryMaterial.tbl": best([tblcli, "export", material], args.runs),
            "check FOLDER": best([tblcli, "check", folder, "--format", args.format], args.runs),
            "refs FOLDER ObjectUp KEY": best([tblcli, "refs", folder, "ObjectUp", "12345"], args.runs),
        }

    print(f"{args.records} records in each of ObjectUp.tbl (8 bytes each) and CountryMaterial.tbl "
          f"(16 bytes each), keys {args.spread} apart, check FOLDER as {args.format}; best of "
          f"{args.runs} runs; CPU time (wall time beside it), peak memory")
    for name, (cpu, wall, peak) in timed.items():
        print(f"tblcli {name:28} {cpu * 1000:8.1f} ms  ({wall * 1000:8.1f} ms)  {peak / 1024:7.1f} MiB")
    exports = timed["export ObjectUp.tbl"][0] + timed["export CountryMaterial.tbl"][0]
    smaller = min(timed["export ObjectUp.tbl"][0], timed["export CountryMaterial.tbl"][0])
    print(f"check FOLDER / both exports: {timed['check FOLDER'][0] / exports:.2f} (goal: at most 2)")
    print(f"refs / export of the smaller table: {timed['refs FOLDER ObjectUp KEY'][0] / smaller:.2f} "
          f"(goal: under 1)")

if __name__ == "__main__":
    main()
