// The table of a file handed to the program: the one its name names, as in
// tblcli. For a name that names none, the launcher's note lists the tables
// whose records fill the file's length, the likely ones to rename it to.
#pragma once

#include <QString>

namespace tbl {
struct TableLayout;
}

namespace tblgui {

const tbl::TableLayout* tableNamedBy(const QString& path);

struct LauncherNote {
  QString text;  // one line
  QString toolTip;
};
LauncherNote noTableNote(const QString& path);

}  // namespace tblgui
