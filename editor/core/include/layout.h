// Declarative description of one table: the bytes of its record, the edit
// box that shows each field, and the geometry of its editor window.
// Plain data only; the window builds itself from it and the session
// converts records with it.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "field_kind.h"

namespace tbl {

struct Point {
  int x = 0;
  int y = 0;
  bool operator==(const Point&) const = default;
};

struct Rect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  bool operator==(const Rect&) const = default;
};

// One row of a record layout, in record order. A row either belongs to an
// edit box (box is set) or is not shown; a row that is not shown may carry a
// fixed text that Add and Save store there (written through the row's kind,
// exactly as if a box held it).
struct FieldRow {
  int offset = 0;
  int width = 0;
  FieldKind kind = FieldKind::Int32;
  std::string_view box{};      // "Edit1", "Memo1"; empty when not shown
  std::string_view caption{};  // the label's text (UTF-8)
  std::string_view label{};    // the label's name: "Label1", ...
  std::int64_t parseDefault = 0;
  std::optional<std::string_view> fixed{};  // stored by Add and Save when not shown
  bool multiLine = false;                   // edited in a memo; lines joined by 13, 10
  Rect boxRect{};                           // in the window's client area
  int labelGap = 4;                         // pixels between the label's right edge and the box
};

struct WindowGeometry {
  int clientWidth = 0;
  int clientHeight = 0;
  int listHeight = 0;
  std::string_view helpMemo{};  // "Memo1" or "Memo2"
  Rect helpMemoRect{};
  Rect panelRect{};                 // 169 or 185 wide, 97 high
  std::optional<Point> position{};  // designed place; centred when absent
};

struct TableLayout {
  std::string_view fileName{};     // "ObjectBase.tbl"
  std::string_view windowClass{};  // "TObjectBase", named by the table list
  std::string_view unit{};         // "UnitObject"
  int recordSize = 0;
  int editBoxes = 0;  // as the catalogue counts them
  std::vector<FieldRow> rows{};
  int listFieldOffset = 4;        // the list's second column shows the field at this offset
  std::string_view keyColumn{};   // caption of the list's first column
  std::string_view listColumn{};  // caption of the list's second column
  WindowGeometry window{};

  // Rows that have an edit box, in row order: the texts of a record.
  std::vector<const FieldRow*> editedRows() const;
  // The row that starts at offset; nullptr when no row starts there.
  const FieldRow* rowAt(int offset) const;
  // The row edit box `box` ("Edit3") shows, and its place among the edited
  // rows (the index of its text); nullptr / nullopt when no box has that name.
  const FieldRow* boxRow(std::string_view box) const;
  std::optional<std::size_t> boxIndex(std::string_view box) const;
  // The row at listFieldOffset; throws std::logic_error when there is none
  // (checkLayout reports that layout as unsound).
  const FieldRow& listField() const;
};

}  // namespace tbl
