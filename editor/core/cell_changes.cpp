/*
 * Changes many cells of a table in one go, either to given texts or by an arithmetic operation on
 * their present values. Both entry points sort their cells and remove duplicates, then hand
 * changeCells a function that computes each new text. changeCells reads the records, applies the
 * texts, and collects the rebuilt records, which go to the session in a single write at the end. A
 * refusal at any cell returns before that write, so no record is changed.
 */
#include "cell_changes.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <variant>

#include "field_kind.h"
#include "file_chunks.h"

namespace tbl {
namespace {

// What a cell becomes: its new text, or why it refuses.
using Computed = std::variant<std::string, CellRefusal::Why>;
using Compute = std::function<Computed(const Cell&, const FieldRow&, const std::string& current)>;

// Records closer than this are read in one piece with those between.
constexpr std::size_t kNearRecords = 8;

// Reads the records the cells name, consecutive ones a piece at a time,
// and rebuilds each with the computed texts; then writes them all at once.
// cells are sorted by record and box.
CellsResult changeCells(TableSession& session, const std::vector<Cell>& cells,
                        const Compute& compute) {
  CellsResult out;
  const TableLayout& layout = session.layout();
  const std::vector<const FieldRow*> rows = layout.editedRows();
  // All cells are checked before anything is read, so one bad place stops the whole call.
  for (const Cell& c : cells) {
    if (c.record >= session.count() || c.box >= rows.size()) return out;
  }
  if (!session.writable() || cells.empty()) return out;

  const auto size = static_cast<std::size_t>(layout.recordSize);
  // At least one record, even when a record is larger than the chunk size.
  const std::size_t perPiece = std::max<std::size_t>(1, kRecordChunkSize / size);
  std::vector<RecordWrite> writes;
  std::vector<std::uint8_t> piece;
  std::size_t pieceFirst = 0;
  std::size_t pieceCount = 0;
  std::vector<std::string> texts;
  // k is advanced by the inner loop below, past all cells of one record, so each record is rebuilt
  // once.
  for (std::size_t k = 0; k < cells.size();) {
    const std::size_t record = cells[k].record;
    if (record < pieceFirst || record >= pieceFirst + pieceCount) {
      // The records of the cells that follow closely, as many as one piece
      // holds: cells far apart are read a record at a time.
      std::size_t last = record;
      for (std::size_t j = k; j < cells.size(); ++j) {
        const std::size_t next = cells[j].record;
        // Sorted cells keep both differences from going below zero. For records 3, 10 and 30, the
        // gap of 7 is read through and the gap of 20 ends the piece, which then holds records 3 to
        // 10 if that many fit.
        if (next - record >= perPiece || next - last > kNearRecords) break;
        last = next;
      }
      pieceFirst = record;
      pieceCount = last - record + 1;
      if (!session.readRecords(pieceFirst, pieceCount, piece)) {
        out.result.outcome = Outcome::Failed;
        out.refused = CellRefusal{cells[k], CellRefusal::Why::Unreadable, {}};
        return out;
      }
    }
    const std::span<const std::uint8_t> old(piece.data() + (record - pieceFirst) * size, size);
    recordToTexts(layout, old, texts);
    bool changed = false;
    // Kept apart until the record is rebuilt, so that a record that is not written adds none.
    std::vector<StoredDefault> defaults;
    for (; k < cells.size() && cells[k].record == record; ++k) {
      const Cell& cell = cells[k];
      const FieldRow& row = *rows[cell.box];
      // Called exactly once for each cell, in sorted order; setCells counts on this.
      Computed computed = compute(cell, row, texts[cell.box]);
      if (const auto* why = std::get_if<CellRefusal::Why>(&computed)) {
        out.result.outcome = Outcome::Failed;
        out.refused = CellRefusal{cell, *why, {}};
        return out;
      }
      std::string& text = std::get<std::string>(computed);
      // An equal text is no change. A record where all texts stay equal is not written at all.
      if (text == texts[cell.box]) continue;
      if (!text.empty()) {
        if (const std::optional<std::int64_t> stored = storedDefault(row, text)) {
          defaults.push_back({cell, text, *stored});
        }
      }
      texts[cell.box] = std::move(text);
      changed = true;
    }
    if (!changed) continue;
    RecordWrite write{record, std::vector<std::uint8_t>(size, 0)};
    if (std::optional<TextRefusal> refusal = textsToRecord(layout, texts, write.bytes, old)) {
      // The whole record is rebuilt from its texts, so the box is taken from the refusal and
      // turned back into an index.
      const std::size_t box = layout.boxIndex(refusal->box).value_or(0);
      // Has to copy the refusal before the next line moves from it.
      out.result = {Outcome::Failed, *refusal};
      out.refused = CellRefusal{{record, box}, CellRefusal::Why::Text, std::move(*refusal)};
      return out;
    }
    writes.push_back(std::move(write));
    out.defaults.insert(out.defaults.end(), defaults.begin(), defaults.end());
  }
  out.records = writes.size();
  if (writes.empty()) {
    out.defaults.clear();
    return out;
  }
  out.result = session.writeRecords(std::move(writes));
  if (out.result.outcome != Outcome::Done) {
    // Nothing was stored, so neither the defaults nor the count may be reported.
    out.defaults.clear();
    out.records = 0;
  }
  return out;
}

bool byPlace(const Cell& a, const Cell& b) {
  return a.record != b.record ? a.record < b.record : a.box < b.box;
}

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return text;
}

// A plain decimal number: digits, at most one point.
std::optional<long double> decimal(std::string_view text) {
  if (text.empty() || text.size() > 30) return std::nullopt;
  long double whole = 0;
  long double scale = 0;  // 0 before the point
  bool digits = false;
  for (char c : text) {
    // scale also serves as the state: a second point finds it nonzero and fails the digit check.
    // For 12.5, whole reaches 12, scale goes from 1 to 0.1, and 5 × 0.1 is added.
    if (c == '.' && scale == 0) {
      scale = 1;
      continue;
    }
    if (c < '0' || c > '9') return std::nullopt;
    digits = true;
    if (scale == 0) {
      whole = whole * 10 + (c - '0');
    } else {
      scale /= 10;
      whole += (c - '0') * scale;
    }
  }
  // A point alone passes the loop but is no number.
  if (!digits) return std::nullopt;
  return whole;
}

std::optional<std::int64_t> roundedInto(long double value, FieldKind kind) {
  const int bits = kindInfo(kind).bits;
  // For 32 bits this is 2^31. The upper bound is exclusive because the limit itself does not fit,
  // while its negative does.
  const long double limit = std::ldexp(1.0L, bits - 1);
  const long double rounded = std::round(value);  // half away from zero
  // Written as a negated test so that a NaN is refused too. The cast below is defined only for
  // values in range.
  if (!(rounded >= -limit && rounded < limit)) return std::nullopt;
  return static_cast<std::int64_t>(rounded);
}

}  // namespace

CellsResult setCells(TableSession& session, std::vector<CellText> cells) {
  // The sort must be stable: cells with the same place keep the order they were given in, which
  // decides which text is the last.
  std::stable_sort(cells.begin(), cells.end(),
                   [](const CellText& a, const CellText& b) { return byPlace(a.cell, b.cell); });
  // A cell named twice keeps its last text.
  std::vector<Cell> places;
  std::vector<std::string> texts;
  for (CellText& c : cells) {
    if (!places.empty() && places.back() == c.cell) {
      texts.back() = std::move(c.text);
    } else {
      places.push_back(c.cell);
      texts.push_back(std::move(c.text));
    }
  }
  std::size_t next = 0;
  return changeCells(session, places,
                     [&](const Cell&, const FieldRow&, const std::string&) -> Computed {
                       // next stays in step with places only because changeCells asks for each
                       // cell once and in order; the text is moved out, so it could not be asked
                       // for again.
                       return std::move(texts[next++]);
                     });
}

std::optional<CellOperation> parseCellOperation(std::string_view text) {
  text = trimmed(text);
  CellOperation op;
  for (std::string_view times : {"×", "*", "x", "X"}) {
    // The multiplication sign takes more than one byte in UTF-8, hence the prefix test and the use
    // of its size to cut it off.
    if (!text.starts_with(times)) continue;
    const std::optional<long double> factor = decimal(trimmed(text.substr(times.size())));
    if (!factor) return std::nullopt;
    op.kind = CellOperation::Kind::Multiply;
    op.factor = *factor;
    return op;
  }
  if (text.empty() || (text.front() != '+' && text.front() != '-')) return std::nullopt;
  const bool minus = text.front() == '-';
  std::string_view rest = trimmed(text.substr(1));
  if (rest.ends_with('%')) {
    const std::optional<long double> percent = decimal(trimmed(rest.substr(0, rest.size() - 1)));
    if (!percent) return std::nullopt;
    op.kind = CellOperation::Kind::Percent;
    // The sign goes into the factor, so -12.5% becomes Percent with -12.5.
    op.factor = minus ? -*percent : *percent;
    return op;
  }
  // Only digits may follow the sign, so a second sign, as in +-5, or a fraction, as in +1.5, is
  // refused.
  if (rest.empty() ||
      !std::all_of(rest.begin(), rest.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return std::nullopt;
  }
  const std::optional<std::int64_t> amount = tryParseInt64(rest);
  if (!amount) return std::nullopt;
  op.kind = CellOperation::Kind::Add;
  // The amount was parsed from digits alone, so it is not negative and negating it cannot
  // overflow.
  op.amount = minus ? -*amount : *amount;
  return op;
}

std::optional<std::int64_t> applyCellOperation(const CellOperation& op, std::int64_t value,
                                               FieldKind kind) {
  if (!isInteger(kind)) return std::nullopt;
  switch (op.kind) {
    case CellOperation::Kind::Add: {
      const int bits = kindInfo(kind).bits;
      // 64 bits need their own case, since the shift would overflow; for 32 bits it gives
      // 2147483647.
      const std::int64_t high = bits == 64 ? std::numeric_limits<std::int64_t>::max()
                                           : (std::int64_t{1} << (bits - 1)) - 1;
      const std::int64_t low = -high - 1;
      // Compares against the limit less the amount, because the sum itself could overflow. Adding
      // 1 to 2147483647 in a 32-bit box compares it with 2147483646 and is refused.
      if (op.amount > 0 ? value > high - op.amount : value < low - op.amount) return std::nullopt;
      return value + op.amount;
    }
    case CellOperation::Kind::Multiply:
      return roundedInto(static_cast<long double>(value) * op.factor, kind);
    case CellOperation::Kind::Percent:
      // The result is rounded once, after the addition: 25 with +10% is 27.5 and becomes 28.
      return roundedInto(
          static_cast<long double>(value) + static_cast<long double>(value) * op.factor / 100,
          kind);
  }
  return std::nullopt;
}

CellsResult applyToCells(TableSession& session, std::vector<Cell> cells, const CellOperation& op) {
  std::sort(cells.begin(), cells.end(), byPlace);
  // A cell named twice would otherwise have the operation applied twice, since changeCells passes
  // on the text already changed. unique removes only neighbours, so the sort has to come first.
  cells.erase(std::unique(cells.begin(), cells.end()), cells.end());
  return changeCells(session, cells,
                     [&](const Cell&, const FieldRow& row, const std::string& current) -> Computed {
                       // The value comes from the box's present text; one that does not parse
                       // refuses the whole call, not just this cell.
                       const std::optional<std::int64_t> value = parseInteger(row.kind, current);
                       if (!value) return CellRefusal::Why::NotInteger;
                       const std::optional<std::int64_t> result =
                           applyCellOperation(op, *value, row.kind);
                       if (!result) return CellRefusal::Why::OutOfRange;
                       return printInteger(*result);
                     });
}

}  // namespace tbl
