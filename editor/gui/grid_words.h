// The grid's words: which cell refused a change and why, and what cells
// given a text that is not an integer stored instead.
#pragma once

#include <QString>
#include <QStringList>

#include "cell_changes.h"

namespace tblgui {

// "第 3 条记录（编号 1002）" for a record of the session.
QString recordPlace(const tbl::TableSession& session, std::size_t record);
// "第 3 条记录（编号 1002）名称（Edit2）：文字太长：…"
QString cellRefusalText(const tbl::TableSession& session, const tbl::CellRefusal& refused);
// The reason beneath a failed change's message: the cell, or the file step.
QString cellsFailureText(const tbl::TableSession& session, const tbl::CellsResult& result);
// One line per integer cell that stored its default, as the form words it,
// the record first; at most limit lines, then how many more.
QStringList storedDefaultLines(const tbl::TableSession& session, const tbl::CellsResult& result,
                               int limit = 5);

}  // namespace tblgui
