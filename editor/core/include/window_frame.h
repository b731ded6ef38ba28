// The parts of the editor window's design that every table shares: the
// record list with its scroll bars on the left, the help memo, the button
// panel and the height of a one-line box. The layout checker holds each
// table's geometry to them and the window is built from them.
#pragma once

#include "layout.h"

namespace tbl::frame {

constexpr int kListX = 8;
constexpr int kListY = 8;
constexpr int kListWidth = 161;
constexpr int kScrollBarSize = 19;  // the thickness of both scroll bars
// A one-line box, and the label beside every box.
constexpr int kSingleLineHeight = 18;
constexpr int kHelpMemoWidth = 169;
constexpr int kPanelHeight = 97;
constexpr int kNarrowPanelWidth = 169;
constexpr int kWidePanelWidth = 185;

// What the list and its scroll bars take of a window whose list is
// listHeight high; no box may reach into it.
constexpr Rect listArea(int listHeight) {
  return {kListX, kListY, kListWidth + kScrollBarSize, listHeight + kScrollBarSize};
}

}  // namespace tbl::frame
