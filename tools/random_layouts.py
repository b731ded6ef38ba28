#!/usr/bin/env python3
"""Random layout files, valid and broken, read through tblcli and held to a
model of their own.

Valid layouts (random kinds, widths, captions in Chinese and ASCII, fixed
values, defaults, memos, with and without a [window]) each get a table in a
folder's tbllayouts/; records are added, shown, listed, saved, exported,
imported and migrated with tblcli, and the file's bytes are compared with
the bytes this script works out from the widths alone. Broken layouts (one
rule broken each) must be refused with FILE:LINE:COLUMN and a reason, exit
2, within a time limit, and the folder's tables are not read with the
shipped layout instead.

    tools/random_layouts.py --tblcli build/editor/cli/tblcli [--seed N] [--count N]
"""
import argparse
import json
import os
import pathlib
import random
import re
import struct
import subprocess
import sys
import tempfile

CHINESE = "编号名称等级经验攻击防御速度说明类型价格耐久重量图标颜色品质技能宠物骑乘称号"
ASCII = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 _-."
INT32 = (-(2**31), 2**31 - 1)
INT64 = (-(2**63), 2**63 - 1)

# The designed window's frame: the list at the left, the help memo and the
# button panel where the layout puts them.
LIST_X, LIST_Y, LIST_W, SCROLL = 8, 8, 161, 19
LINE_H, HELP_W, PANEL_H = 18, 169, 97


class Failure(Exception):
    pass


def gbk(text):
    return text.encode("gbk")


def rand_text(rng, limit, multiline=False):
    """A text of at most limit bytes in code page 936."""
    out = ""
    for _ in range(rng.randint(0, 12)):
        piece = rng.choice(CHINESE) if rng.random() < 0.5 else rng.choice(ASCII)
        if multiline and rng.random() < 0.15:
            piece = "\r\n"
        if len(gbk(out + piece)) > limit:
            break
        out += piece
    return out.strip(" ") if not multiline else out


def caption(rng):
    n = rng.randint(1, 4)
    if rng.random() < 0.7:
        return "".join(rng.choice(CHINESE) for _ in range(n))
    return "".join(rng.choice("abcdefgxyz") for _ in range(n + 2))


def toml_text(s):
    return json.dumps(s, ensure_ascii=False)


class Field:
    def __init__(self, kind, width, shown, cap=None, default=0, fixed=None, multiline=False):
        self.kind, self.width, self.shown = kind, width, shown
        self.caption, self.default, self.fixed, self.multiline = cap, default, fixed, multiline
        self.box = None
        self.offset = 0
        self.rect = None

    def integer(self):
        return self.kind != "text"

    def pack(self, value):
        if self.kind == "int32":
            return struct.pack("<i", value)
        if self.kind == "int64":
            return struct.pack("<q", value)
        data = gbk(value)
        assert len(data) < self.width, (value, self.width)
        return data + b"\0" * (self.width - len(data))

    def text_of(self, raw):
        """The text a box shows for the field's bytes."""
        if self.kind == "int32":
            return str(struct.unpack("<i", raw)[0])
        if self.kind == "int64":
            return str(struct.unpack("<q", raw)[0])
        return raw.split(b"\0", 1)[0].decode("gbk")


class Layout:
    """A random valid layout and the TOML text that says it."""

    def __init__(self, rng, file_name, name, designed, shared=None):
        self.file_name, self.name, self.designed = file_name, name, designed
        self.fields = []
        if shared:
            # The fields another layout of the same table has, some dropped,
            # some added: what migrate moves.
            for f in shared.fields:
                if f is shared.fields[0] or rng.random() < 0.7:
                    copy = Field(f.kind, f.width, f.shown, f.caption, f.default, f.fixed,
                                 f.multiline)
                    copy.box = f.box
                    self.fields.append(copy)
        else:
            self.fields.append(Field("int32", 4, True, caption(rng)))
        for _ in range(rng.randint(1 if not shared else 0, 14)):
            self.fields.insert(rng.randint(1, len(self.fields)), self.random_field(rng))
        if not any(f.shown for f in self.fields[1:]):
            # The list shows a field beside the key.
            self.fields.append(Field("int32", 4, True, caption(rng)))
        self.name_boxes()
        end = 0
        for f in self.fields:
            f.offset = end
            end += f.width
        self.record_size = end
        self.shown = [f for f in self.fields if f.shown]
        self.list_field = self.default_list_field()
        self.list_given = None
        if len(self.shown) > 1 and rng.random() < 0.3:
            self.list_field = rng.choice(self.shown[1:])
            self.list_given = rng.choice(["box", "offset"])
        if designed:
            self.place(rng)
        self.text = self.render(rng)

    def random_field(self, rng):
        kind = rng.choice(["int32", "int32", "int64", "text", "text"])
        width = {"int32": 4, "int64": 8}.get(kind) or rng.choice([2, 3, 8, 16, 32, 64, 255])
        shown = rng.random() < 0.8
        if not shown:
            fixed = None
            if rng.random() < 0.5:
                lo, hi = INT32 if kind == "int32" else INT64
                fixed = (rand_text(rng, width - 1) if kind == "text"
                         else str(rng.choice([lo, hi, -1, rng.randint(lo, hi)])))
            return Field(kind, width, False, fixed=fixed)
        default = 0
        if kind != "text" and rng.random() < 0.4:
            lo, hi = INT32 if kind == "int32" else INT64
            default = rng.choice([lo, hi, -1, rng.randint(lo, hi)])
        multiline = kind == "text" and width >= 16 and rng.random() < 0.25
        return Field(kind, width, True, caption(rng), default, multiline=multiline)

    def name_boxes(self):
        edit = memo = 0
        for f in self.fields:
            if not f.shown or f.box:
                continue
            if f.multiline:
                memo += 1
                f.box = "Memo%d" % (memo + 1)  # Memo1 is the help memo's
            else:
                edit += 1
                f.box = "Edit%d" % edit
        # A layout that keeps another's boxes numbers its own new ones after them.
        used = {f.box for f in self.fields if f.box}
        edits = [f for f in self.fields if f.shown and not f.multiline]
        memos = [f for f in self.fields if f.shown and f.multiline]
        for i, f in enumerate(edits):
            f.box = "Edit%d" % (i + 1)
        for i, f in enumerate(memos):
            f.box = "Memo%d" % (i + 2)
        del used

    def default_list_field(self):
        chosen = None
        for f in self.shown[1:]:
            if chosen is None or (chosen.integer() and not f.integer()):
                chosen = f
        return chosen

    def place(self, rng):
        """Boxes in columns right of the list, the help memo and the panel
        right of them, the window around it all."""
        x0 = LIST_X + LIST_W + SCROLL + 70
        per_column = rng.randint(6, 16)
        col, row, y, bottom = 0, 0, 12, 0
        right = x0
        for f in self.shown:
            h = rng.randint(40, 90) if f.multiline else LINE_H
            w = rng.randint(60, 180)
            if row >= per_column:
                col, row, y = col + 1, 0, 12
            x = x0 + col * 260
            f.rect = [x, y, w, h]
            y += h + rng.randint(5, 12)
            row += 1
            bottom = max(bottom, y)
            right = max(right, x + w)
        panel_w = rng.choice([169, 185])
        self.panel = [x0, bottom + 10, panel_w, PANEL_H]
        help_x = max(right, x0 + panel_w) + rng.randint(8, 30)
        height = max(self.panel[1] + PANEL_H + rng.randint(8, 20), 200)
        self.help = [help_x, 8, HELP_W, height - 16]
        self.client = [help_x + HELP_W + rng.randint(8, 20), height]
        self.list_height = rng.randint(50, height - LIST_Y - SCROLL - 1)
        self.position = [rng.randint(0, 300), rng.randint(0, 300)] if rng.random() < 0.3 else None

    def render(self, rng):
        lines = ["# %s: a random layout" % self.name, "file = %s" % toml_text(self.file_name)]
        if rng.random() < 0.5:
            lines.append("record_size = %d" % self.record_size)
        if rng.random() < 0.3:
            lines.append("edit_boxes = %d" % len(self.shown))
        if self.list_given == "box":
            lines.append("list_field = %s" % toml_text(self.list_field.box))
        elif self.list_given == "offset":
            lines.append("list_field = %d" % self.list_field.offset)
        lines.append("fields = [")
        for f in self.fields:
            parts = []
            if rng.random() < 0.4:
                parts.append("offset = %d" % f.offset)
            parts.append("kind = %s" % toml_text(f.kind))
            if f.kind == "text" or rng.random() < 0.3:
                parts.append("width = %d" % f.width)
            if f.shown:
                if self.designed or rng.random() < 0.5:
                    parts.append("box = %s" % toml_text(f.box))
                parts.append("caption = %s" % toml_text(f.caption))
                if f.default:
                    parts.append("default = %d" % f.default)
                if f.multiline:
                    parts.append("multiline = true")
                if self.designed:
                    parts.append("rect = [%s]" % ", ".join(map(str, f.rect)))
            elif f.fixed is not None:
                parts.append("fixed = %s" % toml_text(f.fixed))
            lines.append("  { %s }," % ", ".join(parts))
        lines.append("]")
        if self.designed:
            lines += ["", "[window]", "client = [%d, %d]" % tuple(self.client),
                      "list_height = %d" % self.list_height, 'help_memo = "Memo1"',
                      "help_memo_rect = [%s]" % ", ".join(map(str, self.help)),
                      "panel_rect = [%s]" % ", ".join(map(str, self.panel))]
            if self.position:
                lines.append("position = [%d, %d]" % tuple(self.position))
        return "\n".join(lines) + "\n"

    # The model: what a record of these box texts is, byte for byte.
    def stored(self, field, text):
        if field.integer():
            value = parse_int(text, field.kind)
            return field.pack(field.default if value is None else value)
        return field.pack(text.replace("\\r\\n", "\r\n"))

    def record(self, texts):
        out = b""
        for f in self.fields:
            if f.shown:
                out += self.stored(f, texts.get(f.box, ""))
            elif f.fixed is not None:
                out += self.stored(f, f.fixed)
            else:
                out += b"\0" * f.width
        assert len(out) == self.record_size
        return out

    def random_texts(self, rng):
        texts = {}
        for f in self.shown:
            if rng.random() < 0.15:
                continue  # left empty: its default
            if f.integer():
                lo, hi = INT32 if f.kind == "int32" else INT64
                texts[f.box] = rng.choice([str(rng.randint(lo, hi)), str(rng.randint(-99, 99)),
                                           "0x%X" % rng.randint(0, 0xFFFF), "abc", " 12", "12 "])
            else:
                texts[f.box] = rand_text(rng, f.width - 1, f.multiline).replace("\r\n", "\\r\\n")
        return texts


def parse_int(text, kind):
    """The integer rule: blanks first, a sign, decimal or $/x/0x hex, nothing after."""
    bits = 32 if kind == "int32" else 64
    m = re.fullmatch(r"[ ]*([+-]?)(?:(\d+)|(?:\$|0x|0X|x|X)([0-9a-fA-F]+))", text)
    if not m:
        return None
    sign, dec, hexa = m.groups()
    if dec is not None:
        value = int(dec) * (-1 if sign == "-" else 1)
        return value if -(2 ** (bits - 1)) <= value < 2 ** (bits - 1) else None
    if len(hexa) > bits // 4:
        return None
    value = int(hexa, 16)
    if value >= 2 ** (bits - 1):
        value -= 2 ** bits
    return -value if sign == "-" and value != -(2 ** (bits - 1)) else value


def table_bytes(records):
    return struct.pack("<i", len(records)) + b"".join(records)


class Runner:
    def __init__(self, tblcli):
        self.tblcli = tblcli
        self.runs = 0

    def __call__(self, *args, expect=0, cwd=None):
        self.runs += 1
        try:
            p = subprocess.run([self.tblcli, *args], capture_output=True, timeout=60, cwd=cwd)
        except subprocess.TimeoutExpired:
            raise Failure("tblcli %s: no answer within 60 s" % " ".join(args))
        if p.returncode < 0 or p.returncode > 3:
            raise Failure("tblcli %s: ended by signal or status %d\n%s" %
                          (" ".join(args), p.returncode, p.stderr.decode("utf-8", "replace")))
        if expect is not None and p.returncode != expect:
            raise Failure("tblcli %s: exit %d, expected %d\n%s%s" %
                          (" ".join(args), p.returncode, expect,
                           p.stdout.decode("utf-8", "replace"),
                           p.stderr.decode("utf-8", "replace")))
        return p


def check_valid(run, rng, folder, index):
    designed = rng.random() < 0.5
    file_name = "Rnd%d.tbl" % index
    layout = Layout(rng, file_name, "Rnd%d" % index, designed)
    lay_dir = folder / "tbllayouts"
    (lay_dir / ("%s.toml" % layout.name)).write_text(layout.text, encoding="utf-8")
    table = folder / file_name
    table.write_bytes(b"")

    def fail(what):
        (folder.parent / "failed.toml").write_text(layout.text, encoding="utf-8")
        raise Failure("%s\n--- layout %s ---\n%s" % (what, layout.name, layout.text))

    listed = run("layouts", str(folder)).stdout.decode()
    want = "%s\t%s\t%d\t" % (layout.name, file_name, layout.record_size)
    if want not in listed:
        fail("tblcli layouts does not list %r" % want)
    boxes = run("boxes", str(table)).stdout.decode().splitlines()
    if boxes != ["%s\t%s" % (f.box, f.caption) for f in layout.shown]:
        fail("boxes: %r" % boxes)

    records, texts_of = [], []
    for _ in range(rng.randint(1, 6)):
        texts = layout.random_texts(rng)
        run("add", str(table), *["%s=%s" % kv for kv in texts.items()])
        records.append(layout.record(texts))
        texts_of.append(texts)
    if table.read_bytes() != table_bytes(records):
        fail("add: the file is not the model's bytes\n%s\n%s" %
             (table.read_bytes().hex(), table_bytes(records).hex()))

    # show and list print each field as the model reads it back.
    for i, rec in enumerate(records):
        shown = run("show", str(table), str(i)).stdout.decode().splitlines()
        want = []
        for f in layout.shown:
            text = f.text_of(rec[f.offset:f.offset + f.width])
            want.append("%s\t%s\t%s" % (f.box, f.caption, text.replace("\r", "\\r").replace(
                "\n", "\\n")))
        if shown != want:
            fail("show %d:\n%s\nexpected\n%s" % (i, "\n".join(shown), "\n".join(want)))
    lines = run("list", str(table)).stdout.decode().splitlines()
    lf = layout.list_field
    want = []
    for rec in records:
        key = struct.unpack("<i", rec[:4])[0]
        sub = lf.text_of(rec[lf.offset:lf.offset + lf.width]) if lf else ""
        want.append("%d\t%s" % (key, sub.replace("\r", "\\r").replace("\n", "\\n")))
    if lines != want:
        fail("list:\n%s\nexpected\n%s" % ("\n".join(lines), "\n".join(want)))

    # save replaces the boxes named, keeps the others as shown.
    i = rng.randrange(len(records))
    change = layout.random_texts(rng)
    run("save", str(table), str(i), *["%s=%s" % kv for kv in change.items()])
    rec = records[i]
    merged = {f.box: f.text_of(rec[f.offset:f.offset + f.width]).replace("\r\n", "\\r\\n")
              for f in layout.shown}
    merged.update(change)
    records[i] = layout.record(merged)
    if table.read_bytes() != table_bytes(records):
        fail("save %d %r: the file is not the model's bytes" % (i, change))

    # export and import give the same bytes back.
    for fmt in ("csv", "json"):
        out = folder / ("out.%s" % fmt)
        run("export", str(table), "--format", fmt, "-o", str(out))
        copy = folder / ("copy-%s" % file_name)
        if copy.exists():
            copy.unlink()
        run("import", str(copy), str(out), "--format", fmt, "--table", layout.name)
        if copy.read_bytes() != table_bytes(records):
            fail("export/import %s: the bytes differ" % fmt)
        copy.unlink()

    # migrate to a second layout of the same table and back by box name.
    other = Layout(rng, file_name, layout.name + "-v2", rng.random() < 0.5, shared=layout)
    (lay_dir / ("%s.toml" % other.name)).write_text(other.text, encoding="utf-8")
    moved = migrate(run, table, layout, other, records, fail)
    if moved is not None:
        run("list", str(table), "--layout", other.name)
        migrate(run, table, other, layout, moved, fail)
    (lay_dir / ("%s.toml" % other.name)).unlink()
    table.unlink()
    (lay_dir / ("%s.toml" % layout.name)).unlink()


def migrate(run, table, frm, to, records, fail):
    """Migrates table from frm to to; the records it holds then, or None
    when a value did not fit (and the file is as it was)."""
    renamed = [g.box for g in to.shown for f in frm.shown if f.box == g.box and
               f.caption != g.caption]
    args = ["migrate", str(table), "--to", to.name, "--layout", frm.name]
    if renamed:
        # A box whose caption changed may be another field under the same name.
        before = table.read_bytes()
        err = run(*args, expect=2).stderr.decode()
        if table.read_bytes() != before or any("  %s: " % b not in err for b in renamed):
            fail("migrate to %s with boxes renamed %s: %s" % (to.name, renamed, err))
        args.append("--force")
    p = run(*args, expect=None)
    fits = all(fits_in(to, f, f.text_of(rec[f.offset:f.offset + f.width]))
               for rec in records for f in frm.shown)
    if p.returncode == 0:
        moved = [migrated(to, frm, rec, texts_of_record(frm, rec)) for rec in records]
        if table.read_bytes() != table_bytes(moved):
            fail("migrate to %s: the bytes differ\n--- %s ---\n%s" % (to.name, to.name, to.text))
        return moved
    if fits or p.returncode != 1:
        fail("migrate to %s refused: %s\n--- %s ---\n%s" % (to.name, p.stderr.decode(), to.name,
                                                          to.text))
    if table.read_bytes() != table_bytes(records):
        fail("a refused migrate to %s wrote the file" % to.name)
    return None


def texts_of_record(layout, rec):
    return {f.box: f.text_of(rec[f.offset:f.offset + f.width]).replace("\r\n", "\\r\\n")
            for f in layout.shown}


def fits_in(other, f, text):
    """Whether f's text fits the box of its name in the other layout, if any."""
    for g in other.shown:
        if g.box == f.box:
            return g.integer() or len(gbk(text)) <= g.width - 1
    return True


def migrated(to, frm, rec, texts):
    """A record of frm moved to the layout to: shared boxes keep their exact
    bytes where kind and width agree, else their text; new boxes are empty."""
    out = bytearray(to.record({b: t for b, t in texts.items()
                               if any(g.box == b for g in to.shown)}))
    for g in to.shown:
        for f in frm.shown:
            if f.box == g.box and f.kind == g.kind and f.width == g.width:
                out[g.offset:g.offset + g.width] = rec[f.offset:f.offset + f.width]
    return bytes(out)


# Broken layouts: (name, text, line, reason's words). Each breaks one rule.
def broken_cases(rng):
    ok_rows = ('  { kind = "int32", caption = "编号" },\n'
               '  { kind = "text", width = 8, caption = "名称" },\n')
    head = 'file = "Brk.tbl"\nfields = [\n'
    win = ('\n[window]\nclient = [600, 300]\nlist_height = 250\nhelp_memo = "Memo1"\n'
           'help_memo_rect = [420, 8, 169, 180]\npanel_rect = [220, 195, 169, 97]\n')
    designed = ('  { kind = "int32", caption = "编号", rect = [250, 12, 100, 18] },\n'
                '  { kind = "text", width = 8, caption = "名称", rect = [250, 40, 100, 18] },\n')
    cases = [
        ("gap", head + ok_rows + '  { offset = 16, kind = "int32", caption = "x" },\n]\n', 5,
         "gap of 4 bytes"),
        ("overlap", head + ok_rows + '  { offset = 8, kind = "int32", caption = "x" },\n]\n', 5,
         "overlaps"),
        ("record size", 'file = "Brk.tbl"\nrecord_size = 13\nfields = [\n' + ok_rows + ']\n', 2,
         "rows end at 12 but the record is 13"),
        ("duplicate box", head + '  { kind = "int32", box = "Edit1", caption = "a" },\n'
         '  { kind = "int32", box = "Edit1", caption = "b" },\n]\n', 4, "Edit1"),
        ("bad kind", head + ok_rows + '  { kind = "int16", caption = "x" },\n]\n', 5,
         'no kind "int16"'),
        ("kind not text", head + ok_rows + '  { kind = 3 },\n]\n', 5, "kind must be a text"),
        ("text without width", head + ok_rows + '  { kind = "text", caption = "x" },\n]\n', 5,
         "needs its width"),
        ("integer of wrong width", head + ok_rows + '  { kind = "int32", width = 8 },\n]\n', 5,
         "width 8 for a 4-byte integer"),
        ("negative width", head + ok_rows + '  { kind = "text", width = -3 },\n]\n', 5,
         "width -3 is outside"),
        ("zero width", head + ok_rows + '  { kind = "text", width = 0 },\n]\n', 5, "width 0"),
        ("huge width", head + ok_rows + '  { kind = "text", width = 99999999999999 },\n]\n', 5,
         "width"),
        ("huge widths that add up", head + ok_rows +
         '  { kind = "text", width = 600000 },\n' * 3 + ']\n', 6, "past the most a record may be"),
        ("huge record", 'file = "Brk.tbl"\nrecord_size = 1073741824\nfields = [\n' + ok_rows +
         '  { kind = "text", width = 1073741812 },\n]\n', 6, "outside"),
        ("integer too large", head + ok_rows + '  { kind = "int32", width = 1e400 },\n]\n', 5,
         ""),
        ("default out of range", head + ok_rows +
         '  { kind = "int32", caption = "x", default = 99999999999 },\n]\n', 5, "default"),
        ("fixed not a number", head + ok_rows + '  { kind = "int32", fixed = "abc" },\n]\n', 5,
         "fixed"),
        ("fixed number out of range", head + ok_rows +
         '  { kind = "int32", fixed = "4294967296" },\n]\n', 5, "fixed"),
        ("fixed text too long", head + ok_rows + '  { kind = "text", width = 4, fixed = "abcd" },'
         '\n]\n', 5, "fixed"),
        ("fixed text not GBK", head + ok_rows +
         '  { kind = "text", width = 8, fixed = "\U0001F600" },\n]\n', 5, "fixed"),
        ("fixed on a shown row", head + ok_rows +
         '  { kind = "int32", caption = "x", fixed = "1" },\n]\n', 5, "fixed"),
        ("multiline integer", head + ok_rows + '  { kind = "int32", caption = "x", '
         'multiline = true },\n]\n', 5, "multi-line"),
        ("unknown key", head + ok_rows + '  { kind = "int32", caption = "x", widht = 4 },\n]\n',
         5, 'unknown key "widht"'),
        ("no fields", 'file = "Brk.tbl"\n', 1, "no fields"),
        ("no file", 'fields = [\n' + ok_rows + ']\n', 1, "no file"),
        ("file not .tbl", 'file = "Brk.txt"\nfields = [\n' + ok_rows + ']\n', 1, ".tbl"),
        ("file with a folder", 'file = "a/Brk.tbl"\nfields = [\n' + ok_rows + ']\n', 1, ".tbl"),
        ("key not int32", head + '  { kind = "text", width = 4, caption = "a" },\n'
         '  { kind = "int32", caption = "b" },\n]\n', 3, "key at offset 0"),
        ("list field names nothing", 'file = "Brk.tbl"\nlist_field = "Edit9"\nfields = [\n' +
         ok_rows + ']\n', 2, "Edit9"),
        ("list field offset in a row", 'file = "Brk.tbl"\nlist_field = 6\nfields = [\n' +
         ok_rows + ']\n', 2, "list field offset 6"),
        ("rect without window", head + '  { kind = "int32", caption = "a", rect = [250, 12, 100,'
         ' 18] },\n' + ok_rows[ok_rows.index("\n") + 1:] + ']\n', 3, "[window]"),
        ("rect outside", head + designed.replace("[250, 40, 100, 18]", "[550, 40, 100, 18]") +
         ']\n' + win, 4, "not inside"),
        ("rect negative", head + designed.replace("[250, 40, 100, 18]", "[-5, 40, 100, 18]") +
         ']\n' + win, 4, "outside"),
        ("rects overlap", head + designed.replace("[250, 40, 100, 18]", "[300, 20, 100, 18]") +
         ']\n' + win, 3, "overlaps Edit2"),
        ("box over the list", head + designed.replace("[250, 40, 100, 18]", "[100, 40, 100, 18]")
         + ']\n' + win, 4, "overlaps the list"),
        ("box without rect", head + designed.replace(', rect = [250, 40, 100, 18]', '') + ']\n' +
         win, 4, "needs its rect"),
        ("rect of three", head + designed.replace("[250, 40, 100, 18]", "[250, 40, 100]") +
         ']\n' + win, 4, "list of 4 integers"),
        ("line box too high", head + designed.replace("[250, 40, 100, 18]", "[250, 40, 100, 30]")
         + ']\n' + win, 4, "30 high"),
        ("help memo wrong width", head + designed + ']\n' +
         win.replace("[420, 8, 169, 180]", "[420, 8, 170, 180]"), 7, "help memo"),
        ("panel outside", head + designed + ']\n' +
         win.replace("[220, 195, 169, 97]", "[220, 250, 169, 97]"), 7, "button panel"),
        ("list too high", head + designed + ']\n' + win.replace("list_height = 250",
                                                               "list_height = 290"), 7,
         "list height"),
    ]
    for key in ("client", "list_height", "help_memo", "help_memo_rect", "panel_rect"):
        text = "\n".join(l for l in (head + designed + ']\n' + win).split("\n")
                         if not l.startswith(key + " "))
        cases.append(("window without " + key, text, 7, "the window needs " + key))
    cases += [
        ("not TOML", "this is not toml at all\n", 1, ""),
        ("unclosed array", head + ok_rows, 4, "end-of-file"),
        ("binary", "\x00\x01\x02\xff\xfe", 1, ""),
        ("Chinese where a key belongs", head + ok_rows + '  { 类型 = "int32" },\n]\n', 5,
         "outside a quoted text"),
        ("Chinese where a value belongs", head + ok_rows + '  { kind = 整数 },\n]\n', 5,
         "outside a quoted text"),
        ("Chinese space", head + ok_rows + '  {\u3000kind = "int32" },\n]\n', 5, ""),
        ("Greek after a backslash", 'file = """Brk\\\u03b1.tbl"""\n', 1, "after a backslash"),
        ("deep nesting", "x = " + "[" * 5000 + "]" * 5000 + "\n", 1, ""),
        ("deep inline tables", "x = " + "{a = " * 3000 + "1" + "}" * 3000 + "\n", 1, ""),
        ("a date and one digit", 'file = 1979-05-27 0\n', 1, "whole time"),
        ("very long comment file", "# " + "x" * 2_000_000 + "\n" + head + ok_rows +
         '  { kind = "int9" },\n]\n', 6, "int9"),
        ("many fields, one broken", head + ok_rows + '  { kind = "int32" },\n' * 20000 +
         '  { kind = "int32", box = "Edit9", caption = "x" },\n]\n', 20005, "Edit9"),
        ("too many boxes", head + ok_rows + '  { kind = "int32", caption = "n" },\n' * 1500 +
         ']\n', 1003, "more than 1000"),
        ("many boxes over each other", head + designed +
         '  { kind = "int32", caption = "n", rect = [250, 70, 10, 18] },\n' * 990 + ']\n' +
         win.replace("[600, 300]", "[600, 8000]").replace("list_height = 250",
                                                           "list_height = 7800"), 5, "overlaps"),
        ("caption of a page", head + ok_rows + '  { kind = "int32", caption = "%s" },\n]\n'
         % ("长" * 30000), 5, "caption of 30000 characters"),
        ("client larger than a screen", head + designed + ']\n' +
         win.replace("[600, 300]", "[60000, 60000]"), 8, "larger than 8192"),
        ("two names twice", None, 1, "in the folder twice"),
    ]
    return cases


def check_broken(run, folder, cases):
    lay_dir = folder / "tbllayouts"
    shipped = folder / "HonorBase.tbl"
    shipped.write_bytes(table_bytes([struct.pack("<ii", 1, 100)]))
    for name, text, line, words in cases:
        for f in lay_dir.iterdir():
            f.unlink()
        target = lay_dir / "Brk.toml"
        if text is None:
            # Two files of one name, told apart by case only.
            (lay_dir / "Two.toml").write_text('name = "Dup"\nfile = "Brk.tbl"\nfields = [\n'
                                              '{ kind = "int32", caption = "a" },\n'
                                              '{ kind = "int32", caption = "b" }]\n')
            (lay_dir / "Two2.toml").write_text('name = "dup"\nfile = "Brk.tbl"\nfields = [\n'
                                               '{ kind = "int32", caption = "a" },\n'
                                               '{ kind = "int32", caption = "b" }]\n')
            target = lay_dir / "Two2.toml"
        else:
            target.write_bytes(text.encode("utf-8", "surrogatepass"))
        (folder / "Brk.tbl").write_bytes(b"")
        for args in (["layouts", str(folder)], ["list", str(folder / "Brk.tbl")],
                     ["list", str(shipped)], ["add", str(shipped), "Edit1=2"]):
            p = run(*args, expect=2)
            err = p.stderr.decode("utf-8", "replace")
            m = re.search(re.escape(str(target)) + r":(\d+):(\d+): (.+)", err)
            if not m:
                raise Failure("broken layout %r: tblcli %s says no FILE:LINE:COLUMN:\n%s" %
                              (name, args[0], err))
            if line and int(m.group(1)) != line:
                raise Failure("broken layout %r: at line %s, expected %d:\n%s" %
                              (name, m.group(1), line, err))
            if words and words not in m.group(3):
                raise Failure("broken layout %r: reason %r lacks %r" % (name, m.group(3), words))
        if shipped.read_bytes() != table_bytes([struct.pack("<ii", 1, 100)]):
            raise Failure("broken layout %r: the shipped table was written" % name)
        print("refused as it should be: %-32s %s" % (name, m.group(0)[len(str(folder)) + 1:][:110]))


def check_folder_faults(run, folder):
    """What stands in tbllayouts/ that is no layout file is named, and the
    folder's tables are not read with the shipped layouts instead."""
    lay_dir = folder / "tbllayouts"
    for f in lay_dir.iterdir():
        f.unlink()
    shipped = folder / "HonorBase.tbl"
    shipped.write_bytes(table_bytes([struct.pack("<ii", 1, 100)]))
    (lay_dir / "Dir.toml").mkdir()
    err = run("list", str(shipped), expect=2).stderr.decode()
    if "tbllayouts/Dir.toml:1:1: is a folder" not in err:
        raise Failure("a folder named Dir.toml in tbllayouts/: %s" % err)
    (lay_dir / "Dir.toml").rmdir()
    os.mkfifo(lay_dir / "Pipe.toml")
    err = run("list", str(shipped), expect=2).stderr.decode()
    if "tbllayouts/Pipe.toml:1:1: is not a regular file" not in err:
        raise Failure("a FIFO in tbllayouts/: %s" % err)
    (lay_dir / "Pipe.toml").unlink()
    if os.geteuid() != 0:
        lay_dir.chmod(0)
        try:
            err = run("list", str(shipped), expect=2).stderr.decode()
        finally:
            lay_dir.chmod(0o755)
        if "tbllayouts:1:1: cannot be listed" not in err:
            raise Failure("a tbllayouts/ that cannot be listed: %s" % err)
    lay_dir.rename(folder / "kept")
    try:
        for make in (lambda: lay_dir.write_text("x"), lambda: lay_dir.symlink_to("nowhere"),
                     lambda: lay_dir.symlink_to("tbllayouts")):
            make()
            err = run("list", str(shipped), expect=2).stderr.decode()
            lay_dir.unlink()
            if "tbllayouts:1:1: is not a folder of layout files" not in err:
                raise Failure("a tbllayouts that is no folder: %s" % err)
    finally:
        (folder / "kept").rename(lay_dir)
    print("what is no layout file in tbllayouts/ is named")


def check_choice(run, folder):
    """Two layouts of one file name: the length of the file chooses, or
    --layout; where none or both fit, both are named."""
    lay_dir = folder / "tbllayouts"
    for f in lay_dir.iterdir():
        f.unlink()
    # Knight.tbl is shipped with 40-byte records; the folder adds 12- and 20-byte ones.
    for name, size in (("Knight-a", 12), ("Knight-b", 20)):
        (lay_dir / (name + ".toml")).write_text(
            'file = "Knight.tbl"\nfields = [\n  { kind = "int32", caption = "编号" },\n'
            '  { kind = "text", width = %d, caption = "名称" },\n]\n' % (size - 4),
            encoding="utf-8")
    table = folder / "Knight.tbl"
    sizes = {"Knight-a": 12, "Knight-b": 20, "Knight": 40}
    for length in (0, 4, 4 + 12, 4 + 20, 4 + 40, 4 + 60, 4 + 120, 4 + 7, 4 + 240):
        table.write_bytes(struct.pack("<i", 0)[:min(length, 4)] + b"\x41" * max(length - 4, 0))
        fit = [n for n, size in sizes.items() if length <= 4 or (length - 4) % size == 0]
        p = run("list", str(table), expect=None)
        err = p.stderr.decode()
        if length <= 4:
            # A table of no records: the folder's own layouts both fit it.
            want = 2
        else:
            want = 0 if len(fit) == 1 else 2
        if p.returncode != want:
            raise Failure("Knight.tbl of %d bytes: exit %d, expected %d (%s fit)\n%s" %
                          (length, p.returncode, want, fit, err))
        if want == 2:
            for n in (fit if fit else sizes):
                if "  %s (%d-byte records" % (n, sizes[n]) not in err:
                    raise Failure("Knight.tbl of %d bytes: %s is not named\n%s" % (length, n, err))
        for n in sizes:
            run("list", "--layout", n, str(table), expect=None)
        for n in fit:
            got = run("list", "--layout", n, str(table)).stdout.decode().count("\n")
            if got != max(length - 4, 0) // sizes[n]:
                raise Failure("--layout %s of %d bytes lists %d" % (n, length, got))
    # The shipped one by its own name where the folder's takes it.
    (lay_dir / "Knight.toml").write_text(
        'file = "Knight.tbl"\nfields = [\n  { kind = "int32", caption = "编号" },\n'
        '  { kind = "int32", caption = "等级" },\n]\n', encoding="utf-8")
    listed = run("layouts", str(folder)).stdout.decode()
    if "built-in:Knight\tKnight.tbl\t40\tbuilt-in" not in listed or \
            "\nKnight\tKnight.tbl\t8\t" not in listed:
        raise Failure("layouts with the folder's Knight:\n" + listed)
    table.write_bytes(struct.pack("<i", 1) + b"\x41" * 40)
    run("list", "--layout", "built-in:Knight", str(table))
    for f in lay_dir.iterdir():
        f.unlink()
    print("the layout that fits is chosen")


def main():
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--tblcli", required=True)
    parser.add_argument("--seed", type=int, default=33)
    parser.add_argument("--count", type=int, default=40, help="valid layouts to try")
    args = parser.parse_args()
    rng = random.Random(args.seed)
    run = Runner(os.path.abspath(args.tblcli))
    with tempfile.TemporaryDirectory() as tmp:
        # A Chinese folder name: the layouts are found by the folder's path.
        folder = pathlib.Path(tmp) / "数据表"
        (folder / "tbllayouts").mkdir(parents=True)
        try:
            for i in range(args.count):
                check_valid(run, rng, folder, i)
            print("%d random layouts read as the model says" % args.count)
            check_broken(run, folder, broken_cases(rng))
            check_folder_faults(run, folder)
            check_choice(run, folder)
        except Failure as f:
            print("FAILED (seed %d): %s" % (args.seed, f), file=sys.stderr)
            for lay in sorted((folder / "tbllayouts").iterdir()):
                print("--- %s ---\n%s" % (lay.name, lay.read_text("utf-8", "replace")[:4000]),
                      file=sys.stderr)
            return 1
    print("%d tblcli runs" % run.runs)
    return 0


if __name__ == "__main__":
    sys.exit(main())
