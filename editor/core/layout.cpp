/*
 * Linear lookups over a table layout's rows, by byte offset or by box name. A row with an empty
 * box name counts as hidden, so an empty name is refused up front rather than matching the first
 * hidden row.
 */
#include "layout.h"

#include <stdexcept>
#include <string>

namespace tbl {

std::vector<const FieldRow*> TableLayout::editedRows() const {
  std::vector<const FieldRow*> edited;
  edited.reserve(rows.size());
  for (const FieldRow& row : rows) {
    if (!row.box.empty()) edited.push_back(&row);
  }
  return edited;
}

const FieldRow* TableLayout::rowAt(int offset) const {
  for (const FieldRow& row : rows) {
    if (row.offset == offset) return &row;
  }
  return nullptr;
}

const FieldRow* TableLayout::boxRow(std::string_view box) const {
  if (box.empty()) return nullptr;
  for (const FieldRow& row : rows) {
    if (row.box == box) return &row;
  }
  return nullptr;
}

// Counts only rows that have a box, so the result is also the row's position in editedRows(). With
// boxes "Edit1", "" and "Edit2", asking for "Edit2" gives 1, not 2.
std::optional<std::size_t> TableLayout::boxIndex(std::string_view box) const {
  if (box.empty()) return std::nullopt;
  std::size_t index = 0;
  for (const FieldRow& row : rows) {
    if (row.box.empty()) continue;
    if (row.box == box) return index;
    ++index;
  }
  return std::nullopt;
}

const FieldRow& TableLayout::listField() const {
  // A layout without its list field is a programming error that checkLayout
  // reports; failing loudly beats showing bytes from the wrong place.
  const FieldRow* row = rowAt(listFieldOffset);
  if (row == nullptr) {
    throw std::logic_error(std::string(fileName) + ": no field at list offset " +
                           std::to_string(listFieldOffset));
  }
  return *row;
}

}  // namespace tbl
