#!/usr/bin/env python3
"""Runs the README's examples as written and compares what they print.

An example is a ```console block right after the line
<!-- example: run in a folder holding examples/ -->
Each "$ " line is a command; the lines up to the next command are what it
prints (standard output and error together). The commands of one block run
in one shell, in a fresh folder holding a copy of the sample tables, with
tblcli on PATH; each must exit 0.

    tools/readme_examples.py --tblcli build-dev/editor/cli/tblcli

The sample tables are those the build made beside that tblcli, in
BUILD/examples/ (or --samples FOLDER).
"""
import argparse
import os
import pathlib
import shutil
import subprocess
import sys
import tempfile

MARK = "<!-- example: run in a folder holding examples/ -->"


def examples(readme):
    lines = readme.read_text(encoding="utf-8").splitlines()
    for i, line in enumerate(lines):
        if line.strip() != MARK:
            continue
        if i + 1 >= len(lines) or lines[i + 1].strip() != "```console":
            sys.exit(f"README.md:{i + 1}: the mark must stand right before a ```console block")
        steps = []
        for j in range(i + 2, len(lines)):
            if lines[j].strip() == "```":
                break
            if lines[j].startswith("$ "):
                steps.append((j + 1, lines[j][2:], []))
            elif steps:
                steps[-1][2].append(lines[j])
            else:
                sys.exit(f"README.md:{j + 1}: output before any command")
        yield i + 1, steps


def run(steps, tblcli, samples):
    with tempfile.TemporaryDirectory(prefix="readme-") as folder:
        work = pathlib.Path(folder) / "work"
        work.mkdir()
        shutil.copytree(samples, work / "examples", ignore=shutil.ignore_patterns("src"))
        env = dict(os.environ)
        env["PATH"] = str(pathlib.Path(tblcli).resolve().parent) + os.pathsep + env["PATH"]
        env["HOME"] = folder  # no user's git config
        env["GIT_CONFIG_NOSYSTEM"] = "1"
        for who in ("AUTHOR", "COMMITTER"):
            env[f"GIT_{who}_NAME"] = "README"
            env[f"GIT_{who}_EMAIL"] = "readme@example.com"
        env["LC_ALL"] = "C.UTF-8"
        marker = "@@README-STEP@@"
        script = "exec 2>&1\n"
        for _, command, _ in steps:
            script += f"{command}\necho \"{marker} $?\"\n"
        done = subprocess.run(["sh", "-c", script], cwd=work, env=env, capture_output=True)
        pieces = done.stdout.decode("utf-8", "replace").split(marker)
        failures = []
        for k, (line, command, expected) in enumerate(steps):
            if k >= len(pieces) - 1:
                failures.append(f"README.md:{line}: {command}\n  did not run")
                continue
            text = pieces[k]
            if k > 0:  # the previous status and its line end
                text = text.split("\n", 1)[1] if "\n" in text else ""
            status = pieces[k + 1].split("\n", 1)[0].strip()
            got = text.splitlines()
            if status != "0" or got != expected:
                failures.append(f"README.md:{line}: {command}\n  exit {status}\n  expected:\n"
                                + "".join(f"    {x}\n" for x in expected) + "  got:\n"
                                + "".join(f"    {x}\n" for x in got))
        return failures


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--tblcli", required=True)
    root = pathlib.Path(__file__).resolve().parent.parent
    parser.add_argument("--readme", default=root / "README.md", type=pathlib.Path)
    parser.add_argument("--samples", type=pathlib.Path,
                        help="the sample tables (default: BUILD/examples for BUILD/editor/cli/tblcli)")
    args = parser.parse_args()
    if args.samples is None:
        args.samples = pathlib.Path(args.tblcli).resolve().parents[2] / "examples"
    failures, count = [], 0
    for line, steps in examples(args.readme):
        count += 1
        failures += run(steps, args.tblcli, args.samples)
    if count == 0:
        sys.exit("no marked examples in README.md")
    for f in failures:
        print(f, file=sys.stderr)
    print(f"{count} README examples, {len(failures)} commands differ")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
