/*
 * Turns a box name into its text index; on failure it overwrites error with the names in
 * editedRows() order, and on success leaves error alone.
 */
#include "box_lookup.h"

namespace tbl::cli {

std::optional<std::size_t> findBox(const TableLayout& layout, std::string_view box,
                                   std::string& error) {
  if (auto index = layout.boxIndex(box)) return index;
  error = "no box '" + std::string(box) + "' in " + std::string(layout.fileName) + "; its boxes:";
  for (const FieldRow* row : layout.editedRows()) {
    error += ' ';
    error += row->box;
  }
  return std::nullopt;
}

}  // namespace tbl::cli
