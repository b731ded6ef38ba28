/*
 * Arranges the shown rows in columns to the right of the list, 20 row steps deep, then fits the
 * window around them. A row is shown when it has a box name, so boxes must be named before
 * computeForm runs. The position x carries the result along: each column starts where the last one
 * ended, and the help memo and panel go after the last column.
 */
#include "computed_form.h"

#include <algorithm>

#include "window_frame.h"

namespace tbl {
namespace {

constexpr int kTop = 12;
constexpr int kRowStep = 24;
constexpr int kRowsPerColumn = 20;
constexpr int kMemoRows = 3;  // a multi-line box takes three rows' room
constexpr int kGap = 8;
constexpr int kMinHeight = 320;

// A caption's width in the window's 13-pixel font, roughly: a Chinese
// character is as wide as the font is high, other characters about half.
int captionWidth(std::string_view caption) {
  int width = 0;
  for (std::size_t i = 0; i < caption.size();) {
    const auto c = static_cast<unsigned char>(caption[i]);
    const int length = c < 0x80 ? 1 : c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : 2;
    // Two ASCII letters and one Chinese character give 7 + 7 + 13 = 27, and 31 with the margin
    // added below.
    width += c < 0x80 ? 7 : 13;
    i += length;
  }
  return width + 4;
}

int boxWidth(const FieldRow& row) {
  return isInteger(row.kind) ? 100 : 160;
}

}  // namespace

void computeForm(TableLayout& layout) {
  std::vector<FieldRow*> shown;
  for (FieldRow& row : layout.rows) {
    if (!row.box.empty()) shown.push_back(&row);
  }
  const Rect list = frame::listArea(1);
  int x = list.x + list.width + kGap;
  int tallest = 0;
  for (std::size_t first = 0; first < shown.size();) {
    // One column: as many rows as fit, then its labels' width.
    std::size_t end = first;
    int slots = 0;
    while (end < shown.size()) {
      const int need = shown[end]->multiLine ? kMemoRows : 1;
      // After 18 slots a memo would make 21, so it opens the next column. The end > first test
      // lets a column take its first row whatever it needs, so the outer loop moves on.
      if (slots + need > kRowsPerColumn && end > first) break;
      slots += need;
      ++end;
    }
    int labels = 0;
    int boxes = 0;
    for (std::size_t i = first; i < end; ++i) {
      labels = std::max(labels, captionWidth(shown[i]->caption));
      boxes = std::max(boxes, boxWidth(*shown[i]));
    }
    // The first row's label gap serves the whole column, which keeps its boxes aligned.
    const int boxX = x + labels + shown[first]->labelGap;
    int slot = 0;
    for (std::size_t i = first; i < end; ++i) {
      FieldRow& row = *shown[i];
      const int rows = row.multiLine ? kMemoRows : 1;
      const int height = row.multiLine ? kRowStep * (rows - 1) + frame::kSingleLineHeight
                                       : frame::kSingleLineHeight;
      row.boxRect = {boxX, kTop + slot * kRowStep, boxWidth(row), height};
      slot += rows;
    }
    tallest = std::max(tallest, kTop + slot * kRowStep);
    x = boxX + boxes + kGap * 2;
    first = end;
  }

  WindowGeometry& w = layout.window;
  // A full column ends at 12 + 20 * 24 = 492 and gives 500; with no shown rows tallest stays 0 and
  // the minimum applies.
  w.clientHeight = std::max(tallest + kGap, kMinHeight);
  w.clientWidth = x + frame::kHelpMemoWidth + kGap;
  w.listHeight = w.clientHeight - list.y - frame::kScrollBarSize - kGap;
  const bool memo1Taken = layout.boxRow("Memo1") != nullptr;
  w.helpMemo = memo1Taken ? "Memo2" : "Memo1";
  w.panelRect = {x, w.clientHeight - frame::kPanelHeight - kGap, frame::kNarrowPanelWidth,
                 frame::kPanelHeight};
  w.helpMemoRect = {x, kGap, frame::kHelpMemoWidth, w.panelRect.y - kGap * 2};
  w.position.reset();
}

}  // namespace tbl
