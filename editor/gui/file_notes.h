// What the window says, without a message box, about the file it was
// opened on: why it could not be opened, or that its length does not fit
// the table (the rows may be another table's, or bytes will be cut).
#pragma once

#include <QString>
#include <optional>
#include <string>

#include "layout.h"
#include "table_file.h"
#include "table_shape.h"

namespace tblgui {

// Why the file could not be opened or read, without the file's name:
// "文件正被其他程序写入", "读取记录失败：磁盘读写出错", ...
QString openFailureReason(const tbl::OpenFailure& failure);
// One line per cause: "无法打开：文件正被其他程序写入", ...
QString openProblemText(const tbl::OpenFailure& failure);

// The note on a file whose change, interrupted last time, was rolled back
// when it was opened.
QString rolledBackNote();

// The note on a file whose length and count header do not fit the table;
// none when they fit. A disagreeing count header opens the file for
// reading only; stray bytes are cut by the next Add or Delete.
std::optional<QString> shapeNote(const tbl::TableShape& shape);
// Its tooltip: the file's length against the record size.
QString shapeDetails(const tbl::TableShape& shape, std::int64_t length, int recordSize);

}  // namespace tblgui
