// Why an operation failed, in the words the window shows: beneath a failure
// message and in the tooltip of a refused box. Made from the session's
// result alone, never by checking a text again.
#pragma once

#include <QString>

#include "record_codec.h"
#include "table_session.h"

namespace tblgui {

// What is wrong with a box's text, for the box's own tooltip.
QString refusalText(const tbl::TextRefusal& refusal);
// Why a character cannot be stored, for the message and the box's tooltip.
QString unencodableText(char32_t character, std::size_t limit);
// The system's error: the common ones in Chinese, the rest in the system's
// own words.
QString systemErrorText(int error);
// The failed file step and the system's error.
QString fileFailureText(const tbl::FileFailure& failure);
// What a user must act on when a table file could not be opened (文件不存在,
// 文件正被其他程序写入, ...); empty for a problem only the step explains.
QString openProblemWords(tbl::OpenProblem problem);
// Why a table file could not be opened or read, after the file's step:
// "日志文件 …：读取日志文件失败：磁盘读写出错".
QString openFailureText(const tbl::OpenFailure& failure);
// The reason beneath a failure message: which box and what is wrong with
// its text, or the failed file step. Empty when the result holds none.
QString reasonText(const tbl::OpResult& result);

}  // namespace tblgui
