#!/usr/bin/env python3
"""Checks that tblcli's manual page documents every command and option that
tblcli's help lists: each command has an entry (a line `tblcli COMMAND ...`
in COMMANDS), each top-level option is in OPTIONS, and each option of a
command is in that command's entries or in OPTIONS.

    check_tblcli_page.py TBLCLI PAGE.txt   (the page rendered as plain text)

The help is read the way a person reads it: an item is a line indented by a
few spaces whose first word is a command (lower case) or an option (with a
leading '-', several joined by commas), however the items are grouped;
the names under Arguments: (or Positionals:) are not commands.
"""
import re
import subprocess
import sys

ITEM = re.compile(r"^ {1,6}(\S+)")
ARGUMENTS = re.compile(r"^(Positionals|Arguments):")


def help_of(tblcli, *words):
    run = subprocess.run([tblcli, *words, "--help"], capture_output=True, text=True, check=False)
    if run.returncode != 0:
        sys.exit(f"{' '.join(['tblcli', *words, '--help'])} exited {run.returncode}: {run.stderr}")
    return run.stdout


def items(help_text):
    commands, options = [], []
    in_arguments = False
    for line in help_text.splitlines():
        if not line or not line[0].isspace():
            in_arguments = bool(ARGUMENTS.match(line))
        match = ITEM.match(line)
        if not match:
            continue
        first = match.group(1)
        if first.startswith("-"):
            options += [o for o in first.split(",") if o.startswith("-")]
        elif not in_arguments and re.fullmatch(r"[a-z][a-z0-9-]*", first):
            commands.append(first)
    return commands, options


def sections(page):
    """The page's top-level sections (headings at the margin), by name."""
    found, name = {}, None
    for line in page.splitlines():
        if line and not line[0].isspace():
            name = line.strip()
            found.setdefault(name, [])
        elif name:
            found[name].append(line)
    return found


def command_entries(lines):
    """Each command's entries in COMMANDS: from its heading line to the next
    heading, headings being the least indented lines that start with tblcli."""
    heads = [l for l in lines if l.strip().startswith("tblcli ")]
    if not heads:
        return {}
    indent = min(len(l) - len(l.lstrip()) for l in heads)
    entries, current = {}, None
    for line in lines:
        stripped = line.strip()
        if stripped.startswith("tblcli ") and len(line) - len(line.lstrip()) == indent:
            current = stripped.split()[1]
            entries.setdefault(current, "")
        elif line.strip() and len(line) - len(line.lstrip()) <= 3:
            current = None  # a subsection heading
        if current:
            entries[current] += line + "\n"
    return entries


def mentions(text, option):
    return re.search(r"(?<![\w-])" + re.escape(option) + r"(?![\w-])", text) is not None


def main():
    tblcli, page_path = sys.argv[1:3]
    with open(page_path, encoding="utf-8") as f:
        page = sections(f.read())
    options_section = "\n".join(page.get("OPTIONS", []))
    entries = command_entries(page.get("COMMANDS", []))

    commands, options = items(help_of(tblcli))
    if not commands:
        sys.exit("found no command in tblcli --help")
    missing = [f"option {o} (not in OPTIONS)" for o in options if not mentions(options_section, o)]
    for command in commands:
        if command not in entries:
            missing.append(f"command {command} (no entry 'tblcli {command} ...' in COMMANDS)")
            continue
        _, command_options = items(help_of(tblcli, command))
        for o in command_options:
            if not mentions(entries[command], o) and not mentions(options_section, o):
                missing.append(f"option {o} of {command}")
    if missing:
        print(f"{page_path} does not document:\n  " + "\n  ".join(missing))
        return 1
    print(f"{len(commands)} commands and their options are documented")
    return 0


if __name__ == "__main__":
    sys.exit(main())
