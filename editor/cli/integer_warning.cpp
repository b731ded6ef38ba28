#include "integer_warning.h"

#include "field_codec.h"
#include "text_escape.h"

namespace tbl::cli {

std::optional<std::string> integerWarning(const FieldRow& row, std::string_view text) {
  bool follows = true;
  switch (row.kind) {
    case FieldKind::Int32:
      follows = tryParseInt32(text).has_value();
      break;
    case FieldKind::Int64:
      follows = tryParseInt64(text).has_value();
      break;
    case FieldKind::Text:
      break;
  }
  if (follows) return std::nullopt;
  return std::string(row.box) + ": \"" + escapeText(text) + "\" is not an integer; stored " +
         std::to_string(row.parseDefault);
}

}  // namespace tbl::cli
