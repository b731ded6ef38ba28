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
