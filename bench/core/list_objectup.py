#!/usr/bin/env python3
"""A straightforward lister of ObjectUp.tbl, the comparison for `tblcli list`."""
import struct
import sys

with open(sys.argv[1], "rb") as f:
    data = f.read()
count = max(0, (len(data) - 4) // 8)
for i in range(count):
    key, value = struct.unpack_from("<ii", data, 4 + i * 8)
    print(f"{key}\t{value}")
