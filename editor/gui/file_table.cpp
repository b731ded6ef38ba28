/*
 * Finds the table layout for a path, from its file name and, where that leaves a choice, from its
 * length. layoutForFile does the full search: it stops on broken layout files in the folder, then
 * lets chooseLayout decide, and asks the user only when names match but nothing was chosen. The
 * note functions just build text for a file or folder that can't be used, and open no window.
 */
#include "file_table.h"

#include <QFileInfo>
#include <QInputDialog>
#include <QMessageBox>
#include <QStringList>
#include <algorithm>

#include "catalogue.h"
#include "dialogs.h"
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
  // Without a length there is nothing to compare with the record sizes, so the note ends here and
  // suggests no tables.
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

QString layoutFaultsNote() {
  return QStringLiteral("此文件夹的表格布局文件（tbllayouts）有误，未能使用（详见提示）");
}

const tbl::TableLayout* layoutForFile(QWidget* parent, const QString& path) {
  const std::string file = path.toStdString();
  if (const std::string faults = tbl::folderLayoutFaults(file); !faults.empty()) {
    // Through runModal, as every modal window: a test answers it.
    QMessageBox box(QMessageBox::Warning, QStringLiteral("表格布局"),
                    QStringLiteral("此文件夹的表格布局文件有误，无法打开：\n") + toQString(faults),
                    QMessageBox::Ok, parent);
    runModal(box);
    return nullptr;
  }
  const tbl::LayoutChoice choice =
      tbl::chooseLayout(tbl::fileNameOf(file), tbl::regularFileSize(file));
  // With no layout of that name there is nothing to offer, so the result goes back without a
  // question, null included.
  if (choice.chosen || choice.named.empty()) return choice.chosen;
  QStringList items;
  for (const tbl::LoadedLayout* loaded : choice.named) {
    // Layouts that don't fit are listed too; only the fitting ones get the closing remark about
    // the length.
    const bool fits = std::ranges::find(choice.fitting, loaded) != choice.fitting.end();
    items << QStringLiteral("%1（每条记录 %2 字节，%3）%4")
                 .arg(toQString(tbl::nameToUse(*loaded)))
                 .arg(loaded->layout().recordSize)
                 .arg(loaded->origin() == "built-in" ? QStringLiteral("内置")
                                                     : toQString(loaded->origin()))
                 .arg(fits ? QStringLiteral("：与文件长度相符") : QString());
  }
  // The %1 stays open here and takes the file name when the label is set.
  const QString question = choice.fitting.empty()
                               ? QStringLiteral("没有与 %1 的长度相符的表格布局，请选择一个：")
                               : QStringLiteral("有多个表格布局与 %1 的长度相符，请选择一个：");
  QInputDialog ask(parent);
  ask.setWindowTitle(QStringLiteral("选择表格布局"));
  ask.setLabelText(question.arg(QFileInfo(path).fileName()));
  ask.setComboBoxItems(items);
  ask.setComboBoxEditable(false);
  ask.setTextValue(items.first());
  if (runModal(ask) != QDialog::Accepted) return nullptr;
  // Items were added in the order of choice.named, so the position of the picked text is also the
  // index of its layout; keep the two lists in step.
  const qsizetype picked = items.indexOf(ask.textValue());
  if (picked < 0) return nullptr;
  // choice.named holds pointers, so the returned address is not inside the local choice and stays
  // usable after it is gone.
  return &choice.named[static_cast<std::size_t>(picked)]->layout();
}

}  // namespace tblgui
