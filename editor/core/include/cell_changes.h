// Changes of many cells of a table at once, for the grid: each cell is one
// box of one record. A record is rebuilt from its boxes' texts as Save
// builds it, with the changed cells' texts in their places, so a cell takes
// exactly what its box would; all the records then go to the file in one
// change, or none does.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "record_codec.h"
#include "table_session.h"

namespace tbl {

// A box of a record: box is the box's place among the layout's edited rows.
struct Cell {
  std::size_t record = 0;
  std::size_t box = 0;
  bool operator==(const Cell&) const = default;
};

struct CellText {
  Cell cell;
  std::string text;  // UTF-8, as typed into the box
};

// Why a change of cells was refused, and the first cell that refused it.
struct CellRefusal {
  enum class Why {
    Text,        // the box refuses the text (refusal says why)
    NotInteger,  // an arithmetic step on a text box
    OutOfRange,  // the result does not fit the integer field
    Unreadable,  // the record could not be read
  };
  Cell cell;
  Why why = Why::Text;
  TextRefusal refusal;  // Text
};

// An integer cell given a text that breaks the integer rule: it stores the
// field's default.
struct StoredDefault {
  Cell cell;
  std::string text;
  std::int64_t stored = 0;
};

struct CellsResult {
  OpResult result;  // Nothing when no cell changes
  std::optional<CellRefusal> refused;
  std::vector<StoredDefault> defaults;  // when done
  std::size_t records = 0;              // records written
};

// Sets each cell to its text. A cell named twice takes its last text; a
// record whose cells already show their texts is left alone.
CellsResult setCells(TableSession& session, std::vector<CellText> cells);

// One arithmetic step on integer cells: add (+N, -N), multiply (×F) or
// add a percentage (+P%, -P%). Fractions round half away from zero.
struct CellOperation {
  enum class Kind { Add, Multiply, Percent } kind = Kind::Add;
  std::int64_t amount = 0;  // Add
  long double factor = 1;   // Multiply; Percent: the percentage
};

// "+5", "-5", "×1.5" (also "*1.5", "x1.5"), "+10%", "-10%"; blanks around
// are ignored. Nullopt for anything else.
std::optional<CellOperation> parseCellOperation(std::string_view text);
// The value after the step, or nullopt when it does not fit the kind.
std::optional<std::int64_t> applyCellOperation(const CellOperation& op, std::int64_t value,
                                               FieldKind kind);

// Applies the step to every cell; a text cell, or a result that does not
// fit, refuses the whole change.
CellsResult applyToCells(TableSession& session, std::vector<Cell> cells, const CellOperation& op);

}  // namespace tbl
