#include "table_windows.h"

namespace tblgui {

std::unique_ptr<TableWindow> createTableWindow(const tbl::TableLayout& layout, const QString& path,
                                               QWidget* parent) {
  // The catalogue names each layout's window class from the same list line.
#define TBL_MAKE_WINDOW(WindowClass)      \
  if (layout.windowClass == #WindowClass) \
    return std::make_unique<WindowClass>(layout, path, parent);
  TBL_TABLES(TBL_MAKE_WINDOW)
#undef TBL_MAKE_WINDOW
  // A layout that is not in the table list (a test's own) gets the generic window.
  return std::make_unique<TableWindow>(layout, path, parent);
}

}  // namespace tblgui
