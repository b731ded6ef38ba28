/*
 * Prints one record as tab-separated lines, first a line for each given box with its escaped text,
 * then at most one hex line for the bytes of rows without a box.
 */
#include "value_lines.h"

#include <algorithm>

#include "field_codec.h"
#include "field_words.h"
#include "text_escape.h"

namespace tbl::cli {

void appendValueLines(std::string& out, const TableLayout& layout,
                      const std::vector<const FieldRow*>& rows,
                      std::span<const std::uint8_t> record, const std::vector<std::string>& texts) {
  // The key is the record's first four bytes, so the record must hold at least that many.
  const std::string key = std::to_string(loadInt32(record.data()));
  // texts must run parallel to rows, one text for each.
  for (std::size_t i = 0; i < rows.size(); ++i) {
    out.append(key).append("\t").append(rows[i]->box).append(" ").append(rows[i]->caption);
    out += '\t';
    escapeInto(texts[i], out);
    out += '\n';
  }
  std::vector<std::uint8_t> hidden;
  for (const FieldRow& row : layout.rows) {
    if (!row.box.empty()) continue;
    const auto field =
        record.subspan(static_cast<std::size_t>(row.offset), static_cast<std::size_t>(row.width));
    hidden.insert(hidden.end(), field.begin(), field.end());
  }
  if (std::any_of(hidden.begin(), hidden.end(), [](std::uint8_t b) { return b != 0; })) {
    out.append(key).append("\t-\tbytes no box shows\t").append(hexBytes(hidden)).append("\n");
  }
}

}  // namespace tbl::cli
