/*
 * Builds the Chinese sentences for the results of cell changes. recordPlace supplies the opening
 * words that name a record, and both the refusal text and the lines on stored defaults build on
 * it, so a record is named alike in each.
 */
#include "grid_words.h"

#include "field_kind.h"
#include "qt_text.h"
#include "reasons.h"

namespace tblgui {

// Records count from 0 and are shown from 1. The key is added only for an index within the
// session, so one past the end still gets its number.
QString recordPlace(const tbl::TableSession& session, std::size_t record) {
  QString place = QStringLiteral("第 %1 条记录").arg(record + 1);
  if (record < session.count()) {
    place += QStringLiteral("（%1 %2）")
                 .arg(toQString(session.layout().keyColumn))
                 .arg(session.list().key(record));
  }
  return place;
}

QString cellRefusalText(const tbl::TableSession& session, const tbl::CellRefusal& refused) {
  const std::vector<const tbl::FieldRow*> rows = session.layout().editedRows();
  // A box number outside the edited rows gives null; the field's name is then left out and the
  // range text falls back to 32 bits.
  const tbl::FieldRow* row = refused.cell.box < rows.size() ? rows[refused.cell.box] : nullptr;
  QString why;
  using Why = tbl::CellRefusal::Why;
  switch (refused.why) {
    case Why::Text:
      why = refusalText(refused.refusal);
      break;
    case Why::NotInteger:
      why = QStringLiteral("不是整数，不能加减乘");
      break;
    case Why::OutOfRange:
      why =
          QStringLiteral("结果超出 %1 位整数的范围").arg(row ? tbl::kindInfo(row->kind).bits : 32);
      break;
    case Why::Unreadable:
      why = QStringLiteral("读取记录失败");
      break;
  }
  QString cell = recordPlace(session, refused.cell.record);
  if (row) cell += QStringLiteral(" %1（%2）").arg(toQString(row->caption), toQString(row->box));
  return QStringLiteral("%1：%2").arg(cell, why);
}

QString cellsFailureText(const tbl::TableSession& session, const tbl::CellsResult& result) {
  if (result.refused) return cellRefusalText(session, *result.refused);
  return reasonText(result.result);
}

QStringList storedDefaultLines(const tbl::TableSession& session, const tbl::CellsResult& result,
                               int limit) {
  QStringList lines;
  const std::vector<const tbl::FieldRow*> rows = session.layout().editedRows();
  for (const tbl::StoredDefault& d : result.defaults) {
    // Tested before a line is added: eight defaults with limit 5 give five lines and one saying 3
    // more, while exactly five give no extra line.
    if (lines.size() == limit) {
      lines << QStringLiteral("……另有 %1 格同样写入了默认值")
                   .arg(static_cast<qsizetype>(result.defaults.size()) - limit);
      break;
    }
    const tbl::FieldRow& row = *rows[d.cell.box];
    lines << QStringLiteral("%1 %2（%3）：“%4”不是整数，已写入 %5")
                 .arg(recordPlace(session, d.cell.record), toQString(row.caption),
                      toQString(row.box), toQString(d.text))
                 .arg(d.stored);
  }
  return lines;
}

}  // namespace tblgui
