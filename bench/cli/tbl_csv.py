#!/usr/bin/env python3
"""What a maintainer would write instead of tblcli export/import: a plain
struct + csv script over one table's layout, taken from its C++ source.

    tbl_csv.py export LAYOUT.cpp TABLE.tbl OUT.csv
    tbl_csv.py import LAYOUT.cpp IN.csv TABLE.tbl
"""
import csv
import re
import struct
import sys

ROW = re.compile(r'\{\.offset = (\d+),\s*\.width = (\d+),\s*\.kind = (\w+),\s*(.*?)\}')


def layout(source):
    """Rows (offset, width, kind, box, caption, fixed, default) in record order."""
    rows = []
    for m in ROW.finditer(open(source, encoding="utf-8").read()):
        rest = m.group(4)
        box = re.search(r'\.box = "(\w+)"', rest)
        caption = re.search(r'\.caption = "([^"]*)"', rest)
        fixed = re.search(r'\.fixed = "([^"]*)"', rest)
        default = re.search(r'\.parseDefault = (-?\d+)', rest)
        rows.append((int(m.group(1)), int(m.group(2)), m.group(3),
                     box.group(1) if box else None, caption.group(1) if caption else "",
                     fixed.group(1) if fixed else None, int(default.group(1)) if default else 0))
    return rows


def record_struct(rows):
    fmt, at = "<", 0
    for offset, width, kind, *_ in rows:
        if offset > at:
            fmt += "%dx" % (offset - at)
        fmt += {"Int32": "i", "Int64": "q"}.get(kind, "%ds" % width)
        at = offset + width
    return struct.Struct(fmt)


def export(rows, table, out):
    st = record_struct(rows)
    shown = [i for i, r in enumerate(rows) if r[3]]
    texts = {i for i in shown if rows[i][2] == "Text"}
    data = open(table, "rb").read()
    n = (len(data) - 4) // st.size if len(data) > 4 else 0
    with open(out, "w", encoding="utf-8", newline="") as f:
        w = csv.writer(f)
        w.writerow(["%s %s" % (rows[i][3], rows[i][4]) for i in shown])
        for values in st.iter_unpack(data[4:4 + n * st.size]):
            w.writerow([values[i].split(b"\0", 1)[0].decode("gbk", "backslashreplace")
                        if i in texts else values[i] for i in shown])


def to_int(text, default):
    try:
        return int(text, 0)
    except ValueError:
        return default


def import_(rows, source, table):
    st = record_struct(rows)
    with open(source, encoding="utf-8", newline="") as f:
        r = csv.reader(f)
        heading = [h.split(" ", 1)[0] for h in next(r)]
        column = {box: c for c, box in enumerate(heading)}
        records = []
        for cells in r:
            values = []
            for offset, width, kind, box, caption, fixed, default in rows:
                text = cells[column[box]] if box in column else (fixed or "")
                if kind == "Text":
                    raw = text.encode("gbk")
                    if len(raw) >= width:
                        sys.exit("%s: too long" % box)
                    values.append(raw)
                else:
                    values.append(to_int(text, default))
            records.append(st.pack(*values))
    with open(table, "wb") as f:
        f.write(struct.pack("<i", len(records)))
        f.write(b"".join(records))


if __name__ == "__main__":
    command, source, a, b = sys.argv[1:5]
    rows = layout(source)
    if command == "export":
        export(rows, a, b)
    else:
        import_(rows, a, b)
