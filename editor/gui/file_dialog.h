// The launcher's file dialog made readable: the table files' type named,
// and the detail columns wide enough for a size and a date.
#pragma once

class QFileDialog;
class QString;

namespace tblgui {

// The type column's words for a table file.
inline constexpr const char16_t* kTableFileType = u"TBL格式文件";

// Names the .tbl type and sizes the columns of a dialog drawn by Qt; a
// dialog of the platform's own is left as it is.
void makeReadable(QFileDialog& dialog);

// Puts fileName, in the folder the dialog shows, into its name box, so
// that Enter opens that file (and never one chosen for another table).
void offerName(QFileDialog& dialog, const QString& fileName);

}  // namespace tblgui
