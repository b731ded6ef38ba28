/*
 * Words the warning for text an integer box can't take, and leaves it to storedDefault to decide
 * when that is so.
 */
#include "integer_warning.h"

#include "record_codec.h"
#include "text_escape.h"

namespace tbl::cli {

std::optional<std::string> integerWarning(const FieldRow& row, std::string_view text) {
  const std::optional<std::int64_t> stored = storedDefault(row, text);
  if (!stored) return std::nullopt;
  return std::string(row.box) + ": \"" + escapeText(text) + "\" is not an integer; stored " +
         std::to_string(*stored);
}

}  // namespace tbl::cli
