/*
 * Tests integer text by parsing it and dropping the value.
 */
#include "field_kind.h"

namespace tbl {

bool followsRule(FieldKind kind, std::string_view text) {
  return !isInteger(kind) || parseInteger(kind, text).has_value();
}

}  // namespace tbl
