#include "field_kind.h"

namespace tbl {

std::optional<std::int64_t> parseInteger(FieldKind kind, std::string_view text) {
  switch (kind) {
    case FieldKind::Int32:
      return tryParseInt32(text);
    case FieldKind::Int64:
      return tryParseInt64(text);
    case FieldKind::Text:
      break;
  }
  return std::nullopt;
}

bool followsRule(FieldKind kind, std::string_view text) {
  return !isInteger(kind) || parseInteger(kind, text).has_value();
}

}  // namespace tbl
