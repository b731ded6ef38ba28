// The one place that checks a layout is sound.
#pragma once

#include <string>
#include <vector>

#include "layout.h"

namespace tbl {

// One of a layout's own values, that a fault of the table as a whole may
// be about.
enum class LayoutValue { None, RecordSize, EditBoxes, ListField, ListColumns };

// What part of a layout a fault is about: one row (its index in rows), the
// window's geometry, one of the layout's values, or else the table as a whole.
struct LayoutPart {
  int row = -1;
  bool window = false;
  LayoutValue value = LayoutValue::None;
};

struct LayoutCheckFault {
  LayoutPart part;
  std::string text;  // one line, naming the table
};

// Empty when the layout is sound; otherwise one line per fault.
std::vector<std::string> checkLayout(const TableLayout& layout);
// The same faults, each with the part it is about, so that a layout read
// from a file can be refused at the place the fault lies.
std::vector<LayoutCheckFault> checkLayoutParts(const TableLayout& layout);

}  // namespace tbl
