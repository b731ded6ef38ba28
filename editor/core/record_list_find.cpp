#include <charconv>

#include "cp936.h"
#include "record_list.h"

namespace tbl {
namespace {

// A number's decimal digits, made in place: no string per entry.
template <class Numbers>
std::optional<std::size_t> findDigits(const Numbers& numbers, std::string_view needle,
                                      std::size_t from) {
  const std::size_t n = numbers.size();
  char digits[24];
  for (std::size_t k = 0; k < n; ++k) {
    const std::size_t i = (from + k) % n;
    const auto [end, ec] = std::to_chars(digits, digits + sizeof digits, numbers[i]);
    if (std::string_view(digits, static_cast<std::size_t>(end - digits)).find(needle) !=
        std::string_view::npos)
      return i;
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::size_t> RecordList::find(std::string_view needle, std::size_t from) const {
  const std::size_t n = size();
  if (needle.empty() || n == 0) return std::nullopt;
  if (from >= n) from = 0;

  switch (field_->kind) {
    case FieldKind::Int32:
      return findDigits(numbers32_, needle, from);
    case FieldKind::Int64:
      return findDigits(numbers64_, needle, from);
    case FieldKind::Text:
      break;
  }

  // A text's bytes decode character by character and encode back exactly, so
  // a text that shows the needle holds the needle's bytes. The bytes can
  // also meet across two characters; the decoded text settles those.
  const cp936::EncodeResult encoded = cp936::encode(needle);
  if (!encoded.ok) return std::nullopt;  // no stored text shows such a character
  const std::string_view bytes = encoded.bytes;
  for (std::size_t k = 0; k < n; ++k) {
    const std::size_t i = (from + k) % n;
    const std::string_view stored = texts_[i];
    if (stored.find(bytes) == std::string_view::npos) continue;
    if (cp936::decode(stored).find(needle) != std::string::npos) return i;
  }
  return std::nullopt;
}

}  // namespace tbl
