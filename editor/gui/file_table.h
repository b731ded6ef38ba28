// The table of a file handed to the program: the one its name names, as in
// tblcli. For a name that names none, the launcher's note lists the tables
// whose records fill the file's length, the likely ones to rename it to.
#pragma once

#include <QString>

class QWidget;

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

// The note's line when the folder's own layout files cannot be read (their
// faults, place and reason, go to its tooltip).
QString layoutFaultsNote();

// The layout that reads path's file: its folder's layouts come first, and
// of the layouts with its name the one whose record size fits its length
// is taken. When the folder's layout files are broken the user is told;
// when several layouts fit, or none does, the user chooses among them.
// Null when nothing is to be opened.
const tbl::TableLayout* layoutForFile(QWidget* parent, const QString& path);

}  // namespace tblgui
