/*
 * Checks a table layout for consistency and reports each fault as a line of text together with the
 * part of the layout it is about. A Checker makes one pass: first the rows' bytes against the
 * record, then each row's kind, names and fixed value, then the key and the list field, then the
 * window and the places of the boxes. The checks share a current part, set before the faults about
 * it are reported, and a capped list of faults. A fault seldom stops the pass, so one run can show
 * many. The two functions at the end run the same checks, one keeping the parts and the other only
 * the text.
 */
#include "layout_check.h"

#include <charconv>
#include <cstdint>
#include <limits>
#include <set>
#include <string_view>
#include <type_traits>

#include "cp936.h"
#include "window_frame.h"

namespace tbl {
namespace {

using frame::kHelpMemoWidth;
using frame::kNarrowPanelWidth;
using frame::kPanelHeight;
using frame::kSingleLineHeight;
using frame::kWidePanelWidth;

// "Edit12" -> 12 when name is prefix followed by a number without leading zero.
int numberAfter(std::string_view name, std::string_view prefix) {
  // Zero can stand for "no such name" because a number starting with 0 is refused below, so
  // "Edit0" gives 0 as "Memo3" does when the prefix is "Edit".
  if (!name.starts_with(prefix)) return 0;
  std::string_view digits = name.substr(prefix.size());
  if (digits.empty() || digits.front() == '0') return 0;
  int n = 0;
  auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), n);
  // A number too large for an int sets ec, and trailing characters leave end short of the last
  // digit: "Edit12a" stops at the a and gives 0.
  if (ec != std::errc() || end != digits.data() + digits.size()) return 0;
  return n;
}

// Touching the far edge counts as inside: x 90 with width 10 fits a width of 100, x 91 does not.
// An empty rectangle is never inside.
bool inside(const Rect& r, int width, int height) {
  return r.x >= 0 && r.y >= 0 && r.width > 0 && r.height > 0 && r.x + r.width <= width &&
         r.y + r.height <= height;
}

// Edges that only touch do not overlap: a box at x 10 with width 40 ends at 50, and a neighbour
// may start at 50.
bool overlap(const Rect& a, const Rect& b) {
  return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

template <typename T>
void append(std::string& line, const T& part) {
  // Numbers need to_string: += on a string would take an int as a character code.
  if constexpr (std::is_arithmetic_v<T>) {
    line += std::to_string(part);
  } else {
    line += part;
  }
}

// Gives the size before the place, as in "80x21 at (8, 40)".
std::string describe(const Rect& r) {
  return std::to_string(r.width) + "x" + std::to_string(r.height) + " at (" + std::to_string(r.x) +
         ", " + std::to_string(r.y) + ")";
}

// Serves one run over one layout, which it holds by reference and which must outlive it.
class Checker {
 public:
  explicit Checker(const TableLayout& layout) : layout_(layout) {}

  std::vector<LayoutCheckFault> run() {
    checkCover();
    checkRows();
    // Drops the part checkRows left behind, so that a missing key row is not reported as a fault
    // of the edit box count.
    at({});
    checkKeyAndListField();
    at({.window = true});
    checkWindow();
    checkBoxPlaces();
    // Moving the member out leaves the checker without its faults, which is why it is used once.
    return std::move(faults_);
  }

 private:
  // One line of text per fault, built from its parts.
  template <typename... Parts>
  void fault(const Parts&... parts) {
    // Enough to mend a layout by; boxes piled on each other would
    // otherwise give a line for every pair.
    constexpr std::size_t kMostFaults = 100;
    // The cap is on the whole run, so after 100 faults the later checks still run but add nothing.
    if (faults_.size() >= kMostFaults) return;
    std::string line(layout_.fileName);
    line += ": ";
    (append(line, parts), ...);
    // The part is copied in here, so at or atRow must be called before the fault, not after.
    faults_.push_back({where_, std::move(line)});
  }

  // What the faults found next are about.
  void at(LayoutPart where) { where_ = where; }
  // The index comes from the row's address, so row must be an element of layout_.rows itself and
  // not a copy.
  void atRow(const FieldRow& row) { at({.row = static_cast<int>(&row - layout_.rows.data())}); }

  // Rows packed from 0 with no gap or overlap, ending exactly at recordSize.
  void checkCover() {
    if (layout_.rows.empty()) {
      fault("no rows");
      return;
    }
    int end = 0;
    for (const FieldRow& row : layout_.rows) {
      atRow(row);
      if (row.offset > end) {
        fault("gap of ", row.offset - end, " bytes before the row at ", row.offset);
      } else if (row.offset < end) {
        fault("row at ", row.offset, " overlaps the previous row, which ends at ", end);
      }
      if (row.width <= 0) fault("row at ", row.offset, " has width ", row.width);
      // Continues from where this row really ends, so one misplaced row is not blamed on those
      // after it: with rows of width 4 at 0, 6 and 10, only the one at 6 is a fault, with a gap of
      // 2 bytes.
      end = row.offset + row.width;
    }
    at({.value = LayoutValue::RecordSize});
    if (end != layout_.recordSize) {
      fault("rows end at ", end, " but the record is ", layout_.recordSize, " bytes");
    }
  }

  void checkRows() {
    std::set<std::string_view> boxes;
    std::set<std::string_view> labels;
    int boxCount = 0;
    int nextEdit = 1;
    for (const FieldRow& row : layout_.rows) {
      atRow(row);
      const int want = kindInfo(row.kind).width;
      // A kind whose width is 0 sets no width of its own.
      if (want != 0 && row.width != want) {
        fault("row at ", row.offset, ": width ", row.width, " for a ", want, "-byte integer");
      }
      if (!isInteger(row.kind) && row.width < 2) {
        fault("row at ", row.offset, ": text of width ", row.width,
              " holds nothing but its zero byte");
      }
      if (row.multiLine && isInteger(row.kind)) {
        fault("row at ", row.offset, ": only a text can be multi-line");
      }
      if (row.parseDefault != 0 && !isInteger(row.kind)) {
        fault("row at ", row.offset, ": a text has no parse default");
      }
      checkDefault(row);
      // A row without a box is hidden: it takes no part in the name, numbering and box count
      // checks below.
      if (row.box.empty()) {
        checkHiddenRow(row);
        continue;
      }
      ++boxCount;
      if (row.fixed) fault(row.box, ": a shown row cannot carry a fixed value");
      if (!boxes.insert(row.box).second) fault("box name ", row.box, " used twice");
      // Empty labels are kept out of the set, or the second one would be called a duplicate; the
      // LabelN test below reports them instead.
      if (!row.label.empty() && !labels.insert(row.label).second) {
        fault("label name ", row.label, " used twice");
      }
      if (numberAfter(row.label, "Label") == 0) {
        fault(row.box, ": label name \"", row.label, "\" is not LabelN");
      }
      if (row.caption.empty()) fault(row.box, ": no caption");

      const int edit = numberAfter(row.box, "Edit");
      const int memo = numberAfter(row.box, "Memo");
      if (edit == 0 && memo == 0) {
        fault("box name \"", row.box, "\" is neither EditN nor MemoN");
      } else if (edit != 0) {
        // Edit boxes are numbered in row order.
        if (edit != nextEdit) fault(row.box, " where Edit", nextEdit, " comes next");
        // Counts on from the number found, so Edit1, Edit3, Edit4 gives one fault, at Edit3. Memos
        // leave the count alone.
        nextEdit = edit + 1;
        if (row.multiLine) fault(row.box, ": a multi-line field needs a memo");
      } else if (!row.multiLine) {
        fault(row.box, ": a memo edits a multi-line text");
      }
    }
    at({.value = LayoutValue::EditBoxes});
    if (boxCount != layout_.editBoxes) {
      fault(boxCount, " rows with a box, ", layout_.editBoxes, " edit boxes expected");
    }
  }

  void checkHiddenRow(const FieldRow& row) {
    if (!row.label.empty() || !row.caption.empty()) {
      fault("row at ", row.offset, " has no box but a label or caption");
    }
    if (row.multiLine) fault("row at ", row.offset, " has no box but is multi-line");
    if (!row.fixed) return;
    // The fixed value is stored as a box's text would be, so it must be one
    // the field takes as it is: an integer of the field's kind, not the
    // default an unreadable text gives, or a text whose code page 936 bytes
    // fit with their zero.
    if (isInteger(row.kind)) {
      if (!parseInteger(row.kind, *row.fixed)) {
        fault("row at ", row.offset, ": fixed value \"", *row.fixed, "\" is not an ",
              kindInfo(row.kind).name);
      }
      return;
    }
    // The width is in bytes, so the text is measured after encoding and not by its characters.
    const cp936::EncodeResult encoded = cp936::encode(*row.fixed);
    if (!encoded.ok) {
      fault("row at ", row.offset, ": fixed text has a character code page 936 cannot hold");
    } else if (encoded.bytes.find('\0') != std::string::npos) {
      // The zero byte marks where the text ends, so one within it would cut it short.
      fault("row at ", row.offset, ": fixed text holds a zero byte");
    } else if (static_cast<int>(encoded.bytes.size()) >= row.width) {
      // A size equal to the width is already too much, as the closing zero needs a byte: a field
      // of 8 holds at most 7 bytes of text.
      fault("row at ", row.offset, ": fixed text of ", encoded.bytes.size(), " bytes does not fit ",
            row.width, " bytes");
    }
  }

  // A parse default is stored in the field: it must fit the kind's bits.
  void checkDefault(const FieldRow& row) {
    if (row.kind != FieldKind::Int32) return;
    // Both limits are allowed: 2147483647 passes, 2147483648 does not.
    if (row.parseDefault < std::numeric_limits<std::int32_t>::min() ||
        row.parseDefault > std::numeric_limits<std::int32_t>::max()) {
      fault("row at ", row.offset, ": default ", row.parseDefault, " does not fit an ",
            kindInfo(row.kind).name);
    }
  }

  void checkKeyAndListField() {
    const FieldRow* key = layout_.rowAt(0);
    if (key == nullptr || key->kind != FieldKind::Int32 || key->box.empty()) {
      // With no row at offset 0 there is nothing to point at, and the fault keeps the empty part
      // set in run.
      if (key) atRow(*key);
      fault("the key at offset 0 must be an ", kindInfo(FieldKind::Int32).name, " with a box");
    }
    at({.value = LayoutValue::ListField});
    const FieldRow* list = layout_.rowAt(layout_.listFieldOffset);
    if (list == nullptr) {
      fault("no row starts at the list field offset ", layout_.listFieldOffset);
    } else if (list->offset == 0 || list->box.empty()) {
      // Offset 0 belongs to the key, which the list field may not repeat.
      fault("the list field at ", list->offset, " must be a shown row other than the key");
    }
    at({.value = LayoutValue::ListColumns});
    if (layout_.keyColumn.empty() || layout_.listColumn.empty()) {
      fault("list column captions missing");
    }
  }

  void checkWindow() {
    const WindowGeometry& w = layout_.window;
    if (w.clientWidth <= 0 || w.clientHeight <= 0) {
      fault("client size ", w.clientWidth, "x", w.clientHeight);
      // The remaining checks measure against the client size and would only repeat this fault.
      return;
    }
    const Rect list = frame::listArea(w.listHeight);
    if (w.listHeight <= 0 || list.y + list.height > w.clientHeight) {
      fault("list height ", w.listHeight, " does not fit a client height of ", w.clientHeight);
    }
    if (w.helpMemo != "Memo1" && w.helpMemo != "Memo2") {
      fault("help memo name \"", w.helpMemo, "\" is neither Memo1 nor Memo2");
    }
    for (const FieldRow& row : layout_.rows) {
      // An empty memo name is skipped because it would match every hidden row, whose box name is
      // empty too.
      if (!w.helpMemo.empty() && row.box == w.helpMemo) {
        atRow(row);
        fault("help memo name ", w.helpMemo, " is also a box");
        // Goes back to the window, which the faults after this loop are about.
        at({.window = true});
      }
    }
    // Only the width is fixed; the height may be anything above zero that fits.
    if (w.helpMemoRect.width != kHelpMemoWidth ||
        !inside(w.helpMemoRect, w.clientWidth, w.clientHeight)) {
      fault("help memo ", describe(w.helpMemoRect), " must be ", kHelpMemoWidth,
            " wide inside the client area");
    }
    const Rect& p = w.panelRect;
    if ((p.width != kNarrowPanelWidth && p.width != kWidePanelWidth) || p.height != kPanelHeight ||
        !inside(p, w.clientWidth, w.clientHeight)) {
      fault("button panel ", describe(p), " must be ", kNarrowPanelWidth, " or ", kWidePanelWidth,
            " by ", kPanelHeight, " inside the client area");
    }
  }

  // Each box within the client area, clear of the list, the help memo, the
  // panel and every other box.
  void checkBoxPlaces() {
    const WindowGeometry& w = layout_.window;
    const Rect list = frame::listArea(w.listHeight);
    // Hidden rows have no box to place, so only the edited rows are compared.
    std::vector<const FieldRow*> shown = layout_.editedRows();
    for (std::size_t i = 0; i < shown.size(); ++i) {
      const FieldRow& row = *shown[i];
      atRow(row);
      const Rect& r = row.boxRect;
      if (!inside(r, w.clientWidth, w.clientHeight)) {
        fault(row.box, ": box ", describe(r), " is not inside the ", w.clientWidth, "x",
              w.clientHeight, " client area");
      }
      if (!row.multiLine && r.height != kSingleLineHeight) {
        fault(row.box, ": a single-line box is ", r.height, " high, not ", kSingleLineHeight);
      }
      if (row.labelGap < 0) fault(row.box, ": negative label gap");
      if (overlap(r, list)) fault(row.box, ": box ", describe(r), " overlaps the list");
      if (overlap(r, w.helpMemoRect)) {
        fault(row.box, ": box ", describe(r), " overlaps the help memo");
      }
      if (overlap(r, w.panelRect)) fault(row.box, ": box ", describe(r), " overlaps the panel");
      // Starting after i tests each pair once, and the fault goes to the earlier row: three boxes
      // give the pairs 0-1, 0-2 and 1-2.
      for (std::size_t j = i + 1; j < shown.size(); ++j) {
        if (overlap(r, shown[j]->boxRect)) fault(row.box, " overlaps ", shown[j]->box);
      }
    }
  }

  const TableLayout& layout_;
  LayoutPart where_{};
  std::vector<LayoutCheckFault> faults_;
};

}  // namespace

std::vector<LayoutCheckFault> checkLayoutParts(const TableLayout& layout) {
  return Checker(layout).run();
}

std::vector<std::string> checkLayout(const TableLayout& layout) {
  std::vector<std::string> lines;
  // Keeps the order in which the faults were found and drops the part each belongs to.
  for (LayoutCheckFault& f : checkLayoutParts(layout)) lines.push_back(std::move(f.text));
  return lines;
}

}  // namespace tbl
