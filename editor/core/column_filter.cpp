/*
 * Turns the text typed for a column into a ColumnFilter, loads one field of the whole table into a
 * BoxValues, and picks and orders record numbers from the two. parseFilter and readBoxValues
 * prepare a filter and its column; filteredRecords pairs them up, and sortRecords reorders its
 * result by a column. Columns are filled in record order, so one index means the same record
 * throughout.
 */
#include "column_filter.h"

#include <algorithm>

#include "cp936.h"
#include "field_kind.h"
#include "file_chunks.h"

namespace tbl {
namespace {

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return text;
}

// Less and LessOrEqual read high while Greater, GreaterOrEqual and Equal read low, so a one-number
// filter has to fill both.
bool keepsNumber(const ColumnFilter& f, std::int64_t v) {
  using K = ColumnFilter::Kind;
  switch (f.kind) {
    case K::Equal:
      return v == f.low;
    case K::Less:
      return v < f.high;
    case K::LessOrEqual:
      return v <= f.high;
    case K::Greater:
      return v > f.low;
    case K::GreaterOrEqual:
      return v >= f.low;
    case K::Between:
      return v >= f.low && v <= f.high;
    case K::Contains:
      break;
  }
  return false;
}

// Stored bytes that hold the needle's bytes hold the needle, unless the
// bytes meet across two characters; the decoded text settles those.
bool keepsText(const ColumnFilter& f, std::string_view stored) {
  // A needle with bytes B0 A1 is found in C4 B0 A1 A1, which holds the characters C4B0 and A1A1.
  // The byte search spares most records the decoding.
  if (stored.find(f.bytes) == std::string_view::npos) return false;
  return cp936::decode(stored).find(f.needle) != std::string::npos;
}

}  // namespace

bool ColumnFilter::keeps(const BoxValues& values, std::size_t index) const {
  return values.visit([&](const auto& column) {
    if constexpr (std::is_same_v<std::decay_t<decltype(column)>, TextPool>) {
      return kind == Kind::Contains && keepsText(*this, column[index]);
    } else {
      return keepsNumber(*this, static_cast<std::int64_t>(column[index]));
    }
  });
}

std::optional<ColumnFilter> parseFilter(const FieldRow& row, std::string_view text,
                                        FilterProblem* problem) {
  // Cleared first, so that an empty result with None means no filter was typed, and any other
  // value means the text was refused.
  if (problem) *problem = FilterProblem::None;
  ColumnFilter f;
  auto refuse = [&](FilterProblem why) -> std::optional<ColumnFilter> {
    if (problem) *problem = why;
    return std::nullopt;
  };
  if (!isInteger(row.kind)) {
    // Text is taken untrimmed: blanks are part of what is searched for.
    if (text.empty()) return std::nullopt;
    cp936::EncodeResult encoded = cp936::encode(text);
    if (!encoded.ok) return refuse(FilterProblem::Unencodable);
    f.needle = std::string(text);
    f.bytes = std::move(encoded.bytes);
    // kind keeps its initial value here, and keeps() passes text only when that is Contains.
    return f;
  }
  text = trimmed(text);
  if (text.empty()) return std::nullopt;
  auto number = [&](std::string_view t) { return parseInteger(row.kind, trimmed(t)); };
  using K = ColumnFilter::Kind;
  for (std::string_view between : {"..", "~", "～"}) {
    // Starting at index 1 leaves something before the separator: "-5..-2" splits at 2 into -5 and
    // -2.
    const std::size_t at = text.find(between, 1);
    if (at == std::string_view::npos) continue;
    const auto low = number(text.substr(0, at));
    const auto high = number(text.substr(at + between.size()));
    if (!low || !high) return refuse(FilterProblem::NotANumber);
    f.kind = K::Between;
    // The ends may come in either order: "9..3" gives low 3 and high 9.
    f.low = std::min(*low, *high);
    f.high = std::max(*low, *high);
    return f;
  }
  // Order matters: "<" tried before "<=" would leave "=5" as the number. The empty sign matches
  // everything, so it comes last and makes a bare 5 mean equal to 5.
  const struct {
    std::string_view sign;
    K kind;
  } forms[] = {{"<=", K::LessOrEqual}, {">=", K::GreaterOrEqual}, {"<", K::Less},
               {">", K::Greater},      {"=", K::Equal},           {"", K::Equal}};
  for (const auto& [sign, kind] : forms) {
    if (!text.starts_with(sign)) continue;
    const auto v = number(text.substr(sign.size()));
    if (!v) return refuse(FilterProblem::NotANumber);
    f.kind = kind;
    f.low = f.high = *v;
    return f;
  }
  return refuse(FilterProblem::NotANumber);
}

std::optional<BoxValues> readBoxValues(TableSession& session, const FieldRow& row) {
  BoxValues values(row);
  const std::size_t count = session.count();
  values.reserve(count);
  const auto size = static_cast<std::size_t>(session.layout().recordSize);
  // At least one record per piece, even when a record is larger than the chunk. The record size
  // must not be zero.
  const std::size_t perPiece = std::max<std::size_t>(1, kRecordChunkSize / size);
  std::vector<std::uint8_t> piece;
  for (std::size_t first = 0; first < count; first += perPiece) {
    // The last piece may be short: 10 records at 4 per piece are read as 4, 4 and 2.
    const std::size_t n = std::min(perPiece, count - first);
    if (!session.readRecords(first, n, piece)) return std::nullopt;
    values.appendRecords(piece.data(), n, size);
  }
  return values;
}

// Each column must hold at least count values. With no filters all records are kept, and the
// result is in ascending order.
std::vector<std::uint32_t> filteredRecords(
    std::size_t count,
    const std::vector<std::pair<const ColumnFilter*, const BoxValues*>>& filters) {
  std::vector<std::uint32_t> records;
  records.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    const bool kept = std::all_of(filters.begin(), filters.end(),
                                  [i](const auto& f) { return f.first->keeps(*f.second, i); });
    if (kept) records.push_back(static_cast<std::uint32_t>(i));
  }
  return records;
}

void sortRecords(std::vector<std::uint32_t>& records, const BoxValues& values, bool descending) {
  values.visit([&](const auto& column) {
    std::stable_sort(records.begin(), records.end(), [&](std::uint32_t a, std::uint32_t b) {
      // Descending swaps the operands instead of reversing the result, so ties keep their earlier
      // order: values 7, 3, 7 give records 1, 0, 2 ascending and 0, 2, 1 descending.
      return descending ? column[b] < column[a] : column[a] < column[b];
    });
  });
}

}  // namespace tbl
