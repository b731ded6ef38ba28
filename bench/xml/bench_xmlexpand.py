#!/usr/bin/env python3
"""Times xmlexpand against xmllint --xinclude on the same inclusions.

Generates, in a temporary directory, FILES part files of a few KB each and
two main documents that include them INCLUDES times in turn: one with
<include filename="..."/> for xmlexpand, one with <xi:include href="..."/>
for xmllint. Both tools run alternately, REPEAT times each, writing to
/dev/null; the script prints the minimum and median wall and CPU time and the
peak memory of each, and xmlexpand's medians as a share of xmllint's. First
it checks that both give the same document (apart from the XML declaration
and the XInclude namespace on the root).

The outputs are compared line by line from their files, never held in this
script's memory: a child's peak memory can read no lower than the size of
the process it was started from.

  bench/xml/bench_xmlexpand.py [--xmlexpand PATH] [--includes N] [--files N]
                               [--repeat N]

Build xmlexpand without sanitizers first, for example:
  cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=Release \
        -DTBL_BUILD_TESTS=OFF -DTBL_BUILD_BENCH=OFF -DTBL_BUILD_GUI=OFF
  cmake --build build-release --target xmlexpand
"""

import argparse
import itertools
import os
import statistics
import subprocess
import sys
import tempfile
import time
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]
CANDIDATES = [
    ROOT / "build-release/Server/base/xmlexpand",
    ROOT / "build-server/release/Server/base/xmlexpand",
    ROOT / "build/Server/base/xmlexpand",
]
LANGS = ["en", "de", "fr", "zh-CN", "ja"]


def part_text(index: int, size: int) -> str:
    """One part file: namespaces, xml:lang, attributes and text, about size bytes."""
    lines = [f'<part xmlns="urn:bench:part" xmlns:p="urn:bench:policy" id="part{index}">']
    entry = 0
    while sum(len(line) + 1 for line in lines) < size - 20:
        lang = LANGS[entry % len(LANGS)]
        lines.append(
            f'  <entry key="k{entry}" p:allow="yes" xml:lang="{lang}">'
            f"value {index}.{entry} of the generated configuration</entry>"
        )
        entry += 1
    lines.append("</part>")
    return "\n".join(lines) + "\n"


def generate(directory: Path, files: int, includes: int, size: int) -> tuple[Path, Path]:
    for i in range(files):
        (directory / f"part{i}.xml").write_text(part_text(i, size), encoding="utf-8")
    names = [str(directory / f"part{k % files}.xml") for k in range(includes)]
    inc = directory / "main-include.xml"
    inc.write_text(
        "<config>\n" + "".join(f'  <include filename="{n}"/>\n' for n in names) + "</config>\n",
        encoding="utf-8",
    )
    xi = directory / "main-xinclude.xml"
    xi.write_text(
        '<config xmlns:xi="http://www.w3.org/2001/XInclude">\n'
        + "".join(f'  <xi:include href="{n}"/>\n' for n in names)
        + "</config>\n",
        encoding="utf-8",
    )
    return inc, xi


def run(command: list[str], stdout) -> tuple[float, float, int]:
    """Wall time and CPU time (user + system) in seconds, peak memory in KB."""
    start = time.perf_counter()
    process = subprocess.Popen(command, stdout=stdout, stderr=subprocess.PIPE)
    _, status, usage = os.wait4(process.pid, 0)
    elapsed = time.perf_counter() - start
    error = process.stderr.read().decode(errors="replace")
    process.stderr.close()
    if os.waitstatus_to_exitcode(status) != 0:
        sys.exit(f"{command[0]} failed: {error}")
    return elapsed, usage.ru_utime + usage.ru_stime, usage.ru_maxrss


def compare(expanded: Path, xincluded: Path, includes: int) -> None:
    """Exits unless both files hold the same document, line by line."""
    parts = 0
    with open(expanded, "rb") as a, open(xincluded, "rb") as b:
        for number, (line_a, line_b) in enumerate(itertools.zip_longest(a, b), start=1):
            if number == 1:
                if not (line_a or b"").startswith(b"<?xml") or not (line_b or b"").startswith(b"<?xml"):
                    sys.exit("an output has no XML declaration")
                continue
            if number == 2:
                line_b = (line_b or b"").replace(b' xmlns:xi="http://www.w3.org/2001/XInclude"', b"")
            if line_a != line_b:
                sys.exit(f"outputs differ at line {number}:\n  {line_a!r}\n  {line_b!r}")
            if line_a.lstrip().startswith(b"<part "):
                parts += 1
    if parts != includes:
        sys.exit(f"{parts} parts in the output, {includes} expected")


def main() -> None:
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--xmlexpand", type=Path)
    parser.add_argument("--xmllint", default="/usr/bin/xmllint")
    parser.add_argument("--includes", type=int, default=20000)
    parser.add_argument("--files", type=int, default=200)
    parser.add_argument("--file-size", type=int, default=4096)
    parser.add_argument("--repeat", type=int, default=5)
    args = parser.parse_args()

    xmlexpand = args.xmlexpand or next((c for c in CANDIDATES if c.exists()), None)
    if xmlexpand is None or not Path(xmlexpand).exists():
        sys.exit("xmlexpand not found; build it and pass --xmlexpand PATH")
    if not Path(args.xmllint).exists():
        sys.exit(f"{args.xmllint} not found (Debian package libxml2-utils)")

    commands = {}
    with tempfile.TemporaryDirectory(prefix="bench-xmlexpand-") as tmp:
        directory = Path(tmp)
        inc, xi = generate(directory, args.files, args.includes, args.file_size)
        commands = {
            "xmlexpand": [str(xmlexpand), str(inc)],
            "xmllint --xinclude --nofixup-base-uris": [
                args.xmllint, "--xinclude", "--nonet", "--nofixup-base-uris", str(xi)],
            "xmllint --xinclude (adds xml:base)": [
                args.xmllint, "--xinclude", "--nonet", str(xi)],
        }

        # Both must produce the same document before their times mean anything.
        outputs = []
        for name in list(commands)[:2]:
            out = directory / (name.split()[0] + ".out")
            with open(out, "wb") as stream:
                run(commands[name], stream)
            outputs.append(out)
        compare(outputs[0], outputs[1], args.includes)
        size = outputs[0].stat().st_size
        for out in outputs:
            out.unlink()

        print(f"{args.includes} includes of {args.files} files of ~{args.file_size} bytes; "
              f"output {size / 1e6:.1f} MB; {args.repeat} runs each, alternating")
        times = {name: [] for name in commands}
        cpu = {name: [] for name in commands}
        memory = {name: 0 for name in commands}
        with open(os.devnull, "wb") as null:
            for _ in range(args.repeat):
                for name, command in commands.items():
                    elapsed, used, rss = run(command, null)
                    times[name].append(elapsed)
                    cpu[name].append(used)
                    memory[name] = max(memory[name], rss)
        print(f"  {'':40s} {'wall min':>9s} {'median':>7s} {'cpu min':>8s} {'median':>7s} {'peak RSS':>9s}")
        for name in commands:
            print(f"  {name:40s} {min(times[name]):8.2f}s {statistics.median(times[name]):6.2f}s "
                  f"{min(cpu[name]):7.2f}s {statistics.median(cpu[name]):6.2f}s "
                  f"{memory[name] / 1024:6.0f} MB")
        ours, peer = list(commands)[:2]
        print(f"  xmlexpand / xmllint --xinclude --nofixup-base-uris: "
              f"wall {statistics.median(times[ours]) / statistics.median(times[peer]):.2f}, "
              f"cpu {statistics.median(cpu[ours]) / statistics.median(cpu[peer]):.2f}, "
              f"peak memory {memory[ours] / memory[peer]:.2f}")


if __name__ == "__main__":
    main()
