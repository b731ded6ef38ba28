// The form of a table whose layout gives no window geometry: labels and
// boxes in columns beside the list, the help memo and the buttons on the
// right. Plain and usable rather than designed.
#pragma once

#include "layout.h"

namespace tbl {

// Places every shown row's box and the window's parts; the rows and their
// names are kept.
void computeForm(TableLayout& layout);

}  // namespace tbl
