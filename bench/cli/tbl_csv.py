#!/usr/bin/env python3
"""What a maintainer would write instead of tblcli export/import: a plain
struct + csv script over one table's layout, taken from its layout file.

    tbl_csv.py export LAYOUT.toml TABLE.tbl OUT.csv
    tbl_csv.py import LAYOUT.toml IN.csv TABLE.tbl
"""
import csv
import struct
import sys
import tomllib

KINDS = {"int32": "Int32", "int64": "Int64", "text": "Text"}


def layout(source):
    """Rows (offset, width, kind, box, caption, fixed, default) in record order."""
    with open(source, "rb") as f:
        fields = tomllib.load(f)["fields"]
    rows, at = [], 0
    for field in fields:
        kind = KINDS[field["kind"]]
        width = field.get("width", {"Int32": 4, "Int64": 8}.get(kind))
        offset = field.get("offset", at)
        rows.append((offset, width, kind, field.get("box"), field.get("caption", ""),
                     field.get("fixed"), field.get("default", 0)))
        at = offset + width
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
