/*
 * Turns the core's failure records into the Chinese sentences the window shows, and holds no
 * state. A result goes to reasonText, which hands a refused text to refusalText and a failed file
 * step to fileFailureText. A table that could not be opened goes to openFailureText, which builds
 * on the same helpers and may call itself for a nested failure. System error numbers end in
 * systemErrorText, which falls back on the system's own words when it has no Chinese phrase.
 */
#include "reasons.h"

#include "cp936.h"
#include "qt_text.h"
#include "table_file.h"

namespace tblgui {

QString unencodableText(char32_t character, std::size_t limit) {
  // A byte that is not a whole character is named as the byte, as \xD6.
  if (const auto byte = tbl::cp936::rawByteOf(character)) {
    // The padding keeps two digits for a byte below 0x10: 0xD6 gives D6, while 5 would give 05
    // instead of 5.
    const QString hex = QString::number(*byte, 16).toUpper().rightJustified(2, QLatin1Char('0'));
    return QStringLiteral("字节 \\x%1 会与后面的字节连成另一个字，请改掉它；此处最多 %2 字节")
        .arg(hex)
        .arg(limit);
  }
  // The character is passed as one UCS-4 unit, so one beyond U+FFFF becomes a surrogate pair and
  // is quoted whole.
  return QStringLiteral("“%1”不能用 GBK（代码页 936）保存，请换掉它；此处最多 %2 字节")
      .arg(QString::fromUcs4(&character, 1))
      .arg(limit);
}

QString refusalText(const tbl::TextRefusal& refusal) {
  using Why = tbl::TextRefusal::Why;
  switch (refusal.why) {
    case Why::TooLong:
      // The second arg fills both places of %2, so 70 bytes against a limit of 64 reads "70 / 64"
      // and then names 64 again.
      return QStringLiteral("文字太长：%1 / %2 字节，请删减到 %2 字节以内")
          .arg(refusal.bytes)
          .arg(refusal.limit);
    case Why::Unencodable:
      return unencodableText(refusal.character, refusal.limit);
    case Why::ZeroByte:
      return QStringLiteral("文字中有零字节，不能保存；此处最多 %1 字节").arg(refusal.limit);
    case Why::WrongTextCount:
      break;
  }
  return QStringLiteral("编辑框的文字数目不对");
}

// Only kinds with a fixed phrase return inside the switch; Other leaves it and gets the system's
// text for the same number.
QString systemErrorText(int error) {
  using K = tbl::ErrorKind;
  switch (tbl::errorKind(error)) {
    case K::NoSpace:
      return QStringLiteral("磁盘空间不足");
    case K::NotPermitted:
      return QStringLiteral("没有权限");
    case K::ReadOnlyDisk:
      return QStringLiteral("磁盘只读");
    case K::DeviceError:
      return QStringLiteral("磁盘读写出错");
    case K::QuotaExceeded:
      return QStringLiteral("超出磁盘配额");
    case K::FileTooLarge:
      return QStringLiteral("文件太大");
    case K::Other:
      break;
  }
  return toQString(tbl::errorText(error));
}

// The sentence is built in up to three parts: the step, then the system's error, then a warning
// that the file was not restored. A failed record write on a full disk gives "写入记录失败：磁盘空间不足".
QString fileFailureText(const tbl::FileFailure& failure) {
  using Step = tbl::FileStep;
  QString step;
  switch (failure.step) {
    case Step::Length:
      step = QStringLiteral("读取文件长度失败");
      break;
    case Step::ReadRecords:
      step = QStringLiteral("读取记录失败");
      break;
    case Step::SetEnd:
      step = QStringLiteral("设置文件长度失败");
      break;
    case Step::WriteRecord:
      step = QStringLiteral("写入记录失败");
      break;
    case Step::WriteCount:
      step = QStringLiteral("写入记录数失败");
      break;
    case Step::MoveRecords:
      step = QStringLiteral("移动后面的记录失败");
      break;
    case Step::CreateJournal:
      step = QStringLiteral("创建日志文件失败");
      break;
    case Step::WriteJournal:
      step = QStringLiteral("写入日志文件失败");
      break;
    case Step::SyncJournal:
      step = QStringLiteral("日志文件写入磁盘失败");
      break;
    case Step::SyncFolder:
      step = QStringLiteral("日志文件所在文件夹写入磁盘失败");
      break;
    case Step::SyncTable:
      step = QStringLiteral("文件写入磁盘失败");
      break;
    case Step::RemoveJournal:
      step = QStringLiteral("删除日志文件失败");
      break;
    case Step::ReadJournal:
      step = QStringLiteral("读取日志文件失败");
      break;
    case Step::JournalDamaged:
      step = QStringLiteral("日志文件读回与写入不符，恢复失败");
      break;
    case Step::PutBack:
      step = QStringLiteral("恢复原文件失败");
      break;
    case Step::SizeLimit:
      step = QStringLiteral("文件将达到 2 GiB，不能再增加记录");
      break;
    case Step::WaitForReaders:
      step = QStringLiteral("其他程序正在读取文件，请稍后再试");
      break;
    case Step::LockFile:
      step = QStringLiteral("锁定文件失败");
      break;
    case Step::SyncNewFile:
      step = QStringLiteral("新文件写入磁盘失败");
      break;
    case Step::PlaceNewFile:
      step = QStringLiteral("新文件替换原文件失败");
      break;
    case Step::SyncNewFolder:
      step = QStringLiteral("文件夹写入磁盘失败");
      break;
    case Step::FileReplaced:
      // This step has two meanings, told apart by the error number. Nonzero means the check itself
      // failed, and the system's error is added below; zero means the file really was replaced, so
      // the user is told to open it again.
      step = failure.error != 0 ? QStringLiteral("无法确认文件仍在原处")
                                : openProblemWords(tbl::OpenProblem::Replaced) +
                                      QStringLiteral("，未写入；请重新打开");
      break;
  }
  // Zero means the step failed without a system error, as a size limit can, so no colon is left
  // dangling at the end.
  if (failure.error != 0) step += QStringLiteral("：") + systemErrorText(failure.error);
  if (failure.restoreFailed) step += QStringLiteral("；文件未能立即恢复原状，下次打开时将自动恢复");
  return step;
}

QString openProblemWords(tbl::OpenProblem problem) {
  using P = tbl::OpenProblem;
  switch (problem) {
    case P::Missing:
      return QStringLiteral("文件不存在");
    case P::NotPermitted:
      return QStringLiteral("文件只读或没有写入权限");
    case P::NotRegular:
      return QStringLiteral("不是普通文件");
    case P::TooLarge:
      return QStringLiteral("文件达到 2 GiB，太大");
    case P::HeldByWriter:
      return QStringLiteral("文件正被其他程序写入");
    case P::Busy:
      return QStringLiteral("文件正被其他程序使用，请稍后再试");
    case P::Replaced:
      return QStringLiteral("文件已被其他程序替换、移走或删除");
    // These three have no words of their own, and the empty string tells the caller to explain the
    // problem by other means.
    case P::None:
    case P::Unreadable:
    case P::Other:
      break;
  }
  return {};
}

// Each step uses only the fields it needs: the system's error, the other path, the file failure
// beneath it or a nested open failure.
QString openFailureText(const tbl::OpenFailure& failure) {
  using Step = tbl::OpenStep;
  const QString other = toQString(failure.otherPath);
  // Stays empty when no file failure is attached, so the steps below can append it without
  // checking.
  QString cause = failure.cause ? fileFailureText(*failure.cause) : QString();
  switch (failure.step) {
    case Step::OpenFile:
    case Step::ReadWhole:
      return systemErrorText(failure.error);
    case Step::PathNotUtf8:
      return QStringLiteral("路径不是有效的 UTF-8");
    case Step::NotRegular:
      return openProblemWords(tbl::OpenProblem::NotRegular);
    case Step::TooLarge:
      return openProblemWords(tbl::OpenProblem::TooLarge);
    case Step::HeldByWriter:
      return openProblemWords(tbl::OpenProblem::HeldByWriter);
    case Step::WaitForWriter:
      // The wait is counted in thousandths of a second, so a count of 2500 is shown as 2.5.
      return QStringLiteral("其他程序的修改在 %1 秒内没有结束")
          .arg(static_cast<double>(failure.waited.count()) / 1000.0);
    case Step::LockForReading:
      return QStringLiteral("无法加读锁：") + systemErrorText(failure.error);
    case Step::ReadJournal:
      // Both values go into one arg call, which fills the places in a single pass. With two
      // chained calls, a path containing "%2" would be taken for a place to fill.
      return QStringLiteral("日志文件 %1：%2").arg(other, cause);
    case Step::RollBack:
      return QStringLiteral("上次未完成的修改无法撤销：") + cause;
    case Step::RollBackToRead:
      // Undoing the change meant opening the file for writing, and that attempt failed in its own
      // way. Its failure has the same type, so this function words it too, one level deeper.
      return QStringLiteral("上次未完成的修改须先撤销，这需要写入文件：") +
             (failure.inner ? openFailureText(*failure.inner) : QString());
    case Step::WritersKeepFailing:
      return QStringLiteral("其他程序的修改一再中断");
    case Step::KeptReplaced:
      return QStringLiteral("打开时文件一再被其他程序替换");
    case Step::LoadRecords:
      return cause;
    case Step::MissingFolder:
      return QStringLiteral("文件夹 %1 不存在").arg(other);
    case Step::StrayJournal:
      return QStringLiteral("%1 是已不存在的表留下的日志文件，请先删除它").arg(other);
    case Step::OpenJournal:
      return QStringLiteral("日志文件 %1：%2").arg(other, systemErrorText(failure.error));
    case Step::CreateTemporary:
      return QStringLiteral("无法创建临时文件 %1：%2").arg(other, systemErrorText(failure.error));
  }
  return systemErrorText(failure.error);
}

// A refused text is looked for first, then a failed file step; with neither, the result is an
// empty string.
QString reasonText(const tbl::OpResult& result) {
  if (const tbl::TextRefusal* refusal = result.refusal()) {
    // An empty box name means the refusal belongs to no particular box, so the bare reason is
    // returned without the caption and box in front.
    if (refusal->box.empty()) return refusalText(*refusal);
    return QStringLiteral("%1（%2）：%3")
        .arg(toQString(refusal->caption), toQString(refusal->box), refusalText(*refusal));
  }
  if (const tbl::FileFailure* failure = result.fileFailure()) return fileFailureText(*failure);
  return {};
}

}  // namespace tblgui
