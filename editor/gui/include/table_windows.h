// The editor window classes, one per table and named as the system names
// them (TObjectBase for ObjectBase.tbl, ...): thin names over TableWindow,
// made from the table list; createTableWindow gives each its own table's layout.
#pragma once

#include <memory>

#include "table_list.h"
#include "table_window.h"

namespace tblgui {

// Creates the window class of a table from that table's layout.
std::unique_ptr<TableWindow> createTableWindow(const tbl::TableLayout& layout, const QString& path,
                                               QWidget* parent = nullptr);

// A class name cannot stand in parentheses.
// NOLINTBEGIN(bugprone-macro-parentheses)
#define TBL_WINDOW_CLASS(WindowClass)                                                           \
  class WindowClass : public TableWindow {                                                      \
    Q_OBJECT                                                                                    \
   public:                                                                                      \
    WindowClass(const tbl::TableLayout& layout, const QString& path, QWidget* parent = nullptr) \
        : TableWindow(layout, path, parent) {}                                                  \
  };
TBL_TABLES(TBL_WINDOW_CLASS)
// NOLINTEND(bugprone-macro-parentheses)
#undef TBL_WINDOW_CLASS

}  // namespace tblgui
