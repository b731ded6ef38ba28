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

// A text's bytes decode character by character and encode back exactly, so
// a text that shows the needle holds the needle's bytes. The bytes can also
// meet across two characters; the decoded text settles those.
std::optional<std::size_t> findText(const TextPool& texts, std::string_view needle,
                                    std::size_t from) {
  const cp936::EncodeResult encoded = cp936::encode(needle);
  if (!encoded.ok) return std::nullopt;  // no stored text shows such a character
  const std::string_view bytes = encoded.bytes;
  const std::size_t n = texts.size();
  for (std::size_t k = 0; k < n; ++k) {
    const std::size_t i = (from + k) % n;
    const std::string_view stored = texts[i];
    if (stored.find(bytes) == std::string_view::npos) continue;
    if (cp936::decode(stored).find(needle) != std::string::npos) return i;
  }
  return std::nullopt;
}

struct Find {
  std::string_view needle;
  std::size_t from;
  std::optional<std::size_t> operator()(const TextPool& texts) const {
    return findText(texts, needle, from);
  }
  template <class Numbers>
  std::optional<std::size_t> operator()(const Numbers& numbers) const {
    return findDigits(numbers, needle, from);
  }
};

}  // namespace

std::optional<std::size_t> RecordList::find(std::string_view needle, std::size_t from) const {
  const std::size_t n = size();
  if (needle.empty() || n == 0) return std::nullopt;
  if (from >= n) from = 0;
  return listed_.visit(Find{needle, from});
}

}  // namespace tbl
