// A record's bytes to the texts of its edit boxes and back, by its layout.
// Texts are UTF-8, in the order of the layout's edited rows.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "layout.h"

namespace tbl {

// One field of a record as its box shows it: an integer in decimal, a text
// up to its first zero byte, decoded from code page 936.
std::string fieldText(const FieldRow& row, std::span<const std::uint8_t> record);

std::vector<std::string> recordToTexts(const TableLayout& layout,
                                       std::span<const std::uint8_t> record);
// The same into texts, reusing its strings (for loops over many records).
void recordToTexts(const TableLayout& layout, std::span<const std::uint8_t> record,
                   std::vector<std::string>& texts);

// Why a text was refused.
struct TextRefusal {
  std::string box;      // "Edit2"
  std::string caption;  // "名称"
  enum class Why { TooLong, Unencodable, ZeroByte, WrongTextCount } why = Why::TooLong;
  std::size_t bytes = 0;   // the text's size in code page 936 (TooLong)
  std::size_t limit = 0;   // the most bytes the field holds: width - 1
  char32_t character = 0;  // the character that has no code page 936 form (Unencodable)
};

// Fills the record (which must be zero-filled, recordSize bytes) from the
// texts in row order, with the layout's fixed values. Returns the refusal
// when a text does not fit its field; the record is then half built and
// must be thrown away. `shown` is the record the boxes were filled from, if
// any: a text field there that fills its whole width with no zero byte
// (written by another tool) and whose text is unchanged is copied as it was.
std::optional<TextRefusal> textsToRecord(const TableLayout& layout,
                                         const std::vector<std::string>& texts,
                                         std::span<std::uint8_t> record,
                                         std::span<const std::uint8_t> shown = {});

// The most bytes a text field holds: its width less the terminating zero.
std::size_t textLimit(const FieldRow& row);

// An integer box never refuses a text: one that breaks the integer rule
// ("12abc", "2147483648") stores the field's default. Returns that default
// when the row is an integer and the text breaks the rule; nullopt when the
// text is an integer or the row a text.
std::optional<std::int64_t> storedDefault(const FieldRow& row, std::string_view text);

// Checks one box's text against its field without building a record.
std::optional<TextRefusal> checkText(const FieldRow& row, const std::string& text);

}  // namespace tbl
