/*
 * Turns the results of opening and measuring a table file into the Chinese lines shown to the
 * user, building strings only and touching no file.
 */
#include "file_notes.h"

#include "qt_text.h"
#include "reasons.h"

namespace tblgui {

QString openFailureReason(const tbl::OpenFailure& failure) {
  // Empty words mean the problem has no wording of its own, so the failure's general text is used.
  const QString words = openProblemWords(failure.problem);
  return words.isEmpty() ? openFailureText(failure) : words;
}

QString openProblemText(const tbl::OpenFailure& failure) {
  const bool read = failure.problem == tbl::OpenProblem::Unreadable;
  return (read ? QStringLiteral("无法读取：") : QStringLiteral("无法打开：")) +
         openFailureReason(failure);
}

QString rolledBackNote() {
  return QStringLiteral("上次未完成的修改已撤销，表已恢复原样");
}

std::optional<QString> shapeNote(const tbl::TableShape& shape) {
  // The header is tested before stray bytes, so a file with both faults gets only the header note.
  if (shape.fits()) return std::nullopt;
  // Such a file is opened for reading only, so nothing will be cut.
  if (shape.headerDisagrees()) {
    return QStringLiteral("文件头记为 %1 条，按长度是 %2 条：可能不是本表的文件，只读打开")
        .arg(*shape.header)
        .arg(shape.records);
  }
  return QStringLiteral("末尾多出 %1 字节，增加或删除记录时将截去").arg(shape.strayBytes);
}

// The sum is printed, not checked: 106 bytes with 2 records of 50 and 2 stray reads 106 = 4 + 2 ×
// 50 + 2.
QString shapeDetails(const tbl::TableShape& shape, std::int64_t length, int recordSize) {
  return QStringLiteral("文件 %1 字节 = 4 字节记录数 + %2 条 × %3 字节 + %4 字节")
      .arg(length)
      .arg(shape.records)
      .arg(recordSize)
      .arg(shape.strayBytes);
}

}  // namespace tblgui
