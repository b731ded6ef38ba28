// The layouts the core's tests open tables with: written here, field by
// field, so a test's byte offsets can be read off this file and do not
// change when a real table's layout does.
#pragma once

#include "layout.h"

namespace tbl::test {

// Pair.tbl, 8-byte records of two 32-bit integers:
//   0  key                          Edit1
//   4  value, shown in the list     Edit2
const TableLayout& pairLayout();

// Wide.tbl, 5212-byte records holding every kind of field, texts shown and
// fixed, and integers whose empty box stores 0 or -1:
//   0     int32       key                        Edit1
//   4     text 64     name, shown in the list    Edit2  名称
//   68    int32       an empty box stores -1     Edit3
//   72    int32       fixed -1, no box
//   76    int64                                  Edit4
//   84    text 4096   a long text                Edit5
//   4180  int32                                  Edit6
//   4184  text 1024   fixed "0", no box
//   5208  int32                                  Edit7
const TableLayout& wideLayout();

}  // namespace tbl::test
