#include "record_codec.h"

#include <algorithm>
#include <string_view>

#include "cp936.h"
#include "field_codec.h"

namespace tbl {
namespace {

std::span<const std::uint8_t> fieldOf(std::span<const std::uint8_t> record, const FieldRow& row) {
  return record.subspan(static_cast<std::size_t>(row.offset), static_cast<std::size_t>(row.width));
}

TextRefusal refusal(const FieldRow& row, TextRefusal::Why why) {
  TextRefusal r;
  r.box = std::string(row.box);
  r.caption = std::string(row.caption);
  r.why = why;
  r.limit = textLimit(row);
  return r;
}

// The bytes a text field would store, or why it cannot.
std::optional<TextRefusal> encodeText(const FieldRow& row, std::string_view text,
                                      std::string& bytes) {
  cp936::EncodeResult encoded = cp936::encode(text);
  if (!encoded.ok) {
    TextRefusal r = refusal(row, TextRefusal::Why::Unencodable);
    r.character = encoded.badChar;
    return r;
  }
  // Zero is the mark textsToRecord puts behind a text, so none may stand inside it.
  if (encoded.bytes.find('\0') != std::string::npos)
    return refusal(row, TextRefusal::Why::ZeroByte);
  // The limit counts encoded bytes, not characters: a Chinese character takes two.
  if (encoded.bytes.size() > textLimit(row)) {
    TextRefusal r = refusal(row, TextRefusal::Why::TooLong);
    r.bytes = encoded.bytes.size();
    return r;
  }
  bytes = std::move(encoded.bytes);
  return std::nullopt;
}

}  // namespace

std::string fieldText(const FieldRow& row, std::span<const std::uint8_t> record) {
  // Nothing is checked here: the record must cover the row's offset and width.
  const std::uint8_t* p = record.data() + row.offset;
  switch (row.kind) {
    case FieldKind::Int32:
    case FieldKind::Int64:
      return printInteger(loadInteger(row.kind, p));
    case FieldKind::Text:
      return cp936::decode(textBytes(fieldOf(record, row)));
  }
  return {};
}

std::size_t textLimit(const FieldRow& row) {
  // One byte of the width is kept for the closing zero, so a width of 20 leaves 19 bytes of text.
  return row.width > 0 ? static_cast<std::size_t>(row.width - 1) : 0;
}

std::vector<std::string> recordToTexts(const TableLayout& layout,
                                       std::span<const std::uint8_t> record) {
  std::vector<std::string> texts;
  recordToTexts(layout, record, texts);
  return texts;
}

void recordToTexts(const TableLayout& layout, std::span<const std::uint8_t> record,
                   std::vector<std::string>& texts) {
  // Entries already in texts are overwritten, lacking ones added and surplus ones dropped at the
  // end, so a vector used again from record to record keeps its storage.
  std::size_t n = 0;
  for (const FieldRow& row : layout.rows) {
    if (row.box.empty()) continue;
    if (n == texts.size()) texts.emplace_back();
    texts[n++] = fieldText(row, record);
  }
  texts.resize(n);
}

std::optional<TextRefusal> checkText(const FieldRow& row, const std::string& text) {
  if (isInteger(row.kind)) return std::nullopt;  // integers never refuse
  // Only the verdict matters here, and the bytes are dropped. With no shown record to compare
  // against, the exception textsToRecord makes for an untouched full-width text does not apply.
  std::string bytes;
  return encodeText(row, text, bytes);
}

namespace {

// A text field that fills its width with no zero byte, shown unchanged.
bool untouchedFullText(const FieldRow& row, std::string_view text,
                       std::span<const std::uint8_t> shown) {
  // An empty span means there is no earlier record to compare with.
  if (shown.empty()) return false;
  const auto field = fieldOf(shown, row);
  // A field 4 bytes wide that holds ABCD has no closing zero, and encodeText would refuse it
  // because the limit is 3. Such a field can still be kept as long as its text was not edited.
  return std::find(field.begin(), field.end(), 0) == field.end() && fieldText(row, shown) == text;
}

}  // namespace

std::optional<TextRefusal> textsToRecord(const TableLayout& layout,
                                         const std::vector<std::string>& texts,
                                         std::span<std::uint8_t> record,
                                         std::span<const std::uint8_t> shown) {
  // The count is settled before a byte is written, so taking texts[next++] below cannot run past
  // the end, and a wrong count leaves the record as it was.
  const auto boxes = std::count_if(layout.rows.begin(), layout.rows.end(),
                                   [](const FieldRow& row) { return !row.box.empty(); });
  if (texts.size() != static_cast<std::size_t>(boxes)) {
    TextRefusal r;
    r.why = TextRefusal::Why::WrongTextCount;
    return r;
  }
  // Row order: every field written in turn into the zero-filled buffer.
  std::size_t next = 0;
  std::string bytes;
  for (const FieldRow& row : layout.rows) {
    std::string_view text;
    if (!row.box.empty()) {
      text = texts[next++];
    } else if (row.fixed) {
      // A fixed text goes through the same parsing or encoding as a typed one.
      text = *row.fixed;
    } else {
      continue;  // bytes no box covers stay zero
    }
    std::uint8_t* p = record.data() + row.offset;
    switch (row.kind) {
      // Each width parsed and stored by its own calls: import builds millions.
      case FieldKind::Int32:
        storeInt32(p, parseInt32(text, static_cast<std::int32_t>(row.parseDefault)));
        break;
      case FieldKind::Int64:
        storeInt64(p, parseInt64(text, row.parseDefault));
        break;
      case FieldKind::Text:
        if (!row.box.empty() && untouchedFullText(row, text, shown)) {
          const auto field = fieldOf(shown, row);
          std::copy(field.begin(), field.end(), p);
          break;
        }
        // Rows before this one are already stored, so a refusal leaves the record partly filled.
        if (auto r = encodeText(row, text, bytes)) return r;
        std::copy(bytes.begin(), bytes.end(), p);
        // Bytes behind this zero are not written; they are zero only because the caller's buffer
        // was.
        p[bytes.size()] = 0;
        break;
    }
  }
  return std::nullopt;
}

// Gives the row's parseDefault when the text breaks the rule for its kind, and nothing when it
// follows it. textsToRecord hands the same value to the integer parsers as their default.
std::optional<std::int64_t> storedDefault(const FieldRow& row, std::string_view text) {
  if (followsRule(row.kind, text)) return std::nullopt;
  return row.parseDefault;
}

}  // namespace tbl
