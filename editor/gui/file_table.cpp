/*
 * Picks a table by the file name at the end of a path and, when a name matches none, builds a note
 * from the file's length instead. The note is a short line plus a longer tooltip with the absolute
 * path, worded for three cases: length unreadable, no table fitting, or some tables fitting.
 */
#include "file_table.h"

#include <QFileInfo>
#include <QStringList>

#include "catalogue.h"
#include "qt_text.h"
#include "table_file.h"

namespace tblgui {

const tbl::TableLayout* tableNamedBy(const QString& path) {
  return tbl::findTable(tbl::fileNameOf(path.toStdString()));
}

LauncherNote noTableNote(const QString& path) {
  const QString name = toQString(tbl::fileNameOf(path.toStdString()));
  const QString head = QStringLiteral("%1 不是任何表的文件名").arg(name);
  const auto length = tbl::regularFileSize(path.toStdString());
  // Tables are matched by length alone, so without one there is nothing to list.
  if (!length) {
    return {head + QStringLiteral("，且无法读取该文件"),
            QFileInfo(path).absoluteFilePath() + QStringLiteral("：不是可读取的普通文件")};
  }
  QStringList fits;
  for (const tbl::TableLayout* table : tbl::tablesFitting(*length)) {
    fits << toQString(table->fileName);
  }
  const QString details =
      QStringLiteral("%1：%2 字节").arg(QFileInfo(path).absoluteFilePath()).arg(*length);
  if (fits.isEmpty()) return {head + QStringLiteral("；没有记录长度与文件长度相符的表"), details};
  return {head + QStringLiteral("；记录长度相符的表：") + fits.join(QStringLiteral("、")),
          details + QStringLiteral("\n记录长度相符的表：\n") + fits.join('\n')};
}

}  // namespace tblgui
