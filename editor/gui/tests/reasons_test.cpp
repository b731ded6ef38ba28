// The window's words for a refused character: a byte that is not a whole
// character is named as the byte, never as the private character that
// stands for it. And its words for the system's errors and for a file that
// could not be opened.
#include "reasons.h"

#include <QRegularExpression>
#include <QTest>
#include <cerrno>
#include <memory>

#include "cp936.h"
#include "file_notes.h"
#include "table_file.h"

#ifdef _WIN32
#include <windows.h>
#endif

Q_DECLARE_METATYPE(tbl::OpenFailure)

namespace {

// The system's own numbers for its errors, as the file layer reports them:
// errno values, or GetLastError() codes on Windows.
#ifdef _WIN32
constexpr int kNoSpace = ERROR_DISK_FULL;
constexpr int kNoPermission = ERROR_ACCESS_DENIED;
constexpr int kReadOnlyDisk = ERROR_WRITE_PROTECT;
constexpr int kIoError = ERROR_IO_DEVICE;
constexpr int kQuota = ERROR_NOT_ENOUGH_QUOTA;
constexpr int kTooLarge = ERROR_FILE_TOO_LARGE;
constexpr int kOther = ERROR_NOT_READY;
constexpr int kMissing = ERROR_FILE_NOT_FOUND;
#else
constexpr int kNoSpace = ENOSPC;
constexpr int kNoPermission = EACCES;
constexpr int kReadOnlyDisk = EROFS;
constexpr int kIoError = EIO;
constexpr int kQuota = EDQUOT;
constexpr int kTooLarge = EFBIG;
constexpr int kOther = ENODEV;
constexpr int kMissing = ENOENT;
#endif

tbl::OpenFailure failed(tbl::OpenProblem problem, tbl::OpenStep step, int error = 0) {
  return tbl::openFailed(problem, step, "/d/t.tbl", error);
}

tbl::OpenFailure because(tbl::OpenFailure f, tbl::FileStep step, int error) {
  f.cause = tbl::FileFailure{step, error};
  return f;
}

}  // namespace

class ReasonsTest : public QObject {
  Q_OBJECT
 private slots:
  void namesTheCharacter_data() {
    QTest::addColumn<uint>("character");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("hidden");
    QTest::newRow("raw byte") << uint(tbl::cp936::kRawByteBase + 0xD6) << QStringLiteral("\\xD6")
                              << QString(QChar(0xF7D6));
    QTest::newRow("raw byte, one digit") << uint(tbl::cp936::kRawByteBase + 0x81)
                                         << QStringLiteral("\\x81") << QString(QChar(0xF781));
    QTest::newRow("character") << uint(0x20AC + 0x10000) << QStringLiteral("“\U000120AC”")
                               << QStringLiteral("\\x");
  }
  void namesTheCharacter() {
    QFETCH(uint, character);
    QFETCH(QString, shown);
    QFETCH(QString, hidden);
    const QString text = tblgui::unencodableText(char32_t(character), 63);
    QVERIFY2(text.contains(shown), qPrintable(text));
    QVERIFY2(!text.contains(hidden), qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral("63 字节")), qPrintable(text));
  }

  // The errors a maintainer meets are said in Chinese beneath the failed
  // step; any other keeps the system's own words.
  void saysSystemErrors_data() {
    QTest::addColumn<int>("error");
    QTest::addColumn<QString>("shown");
    QTest::newRow("no space") << kNoSpace << QStringLiteral("写入记录失败：磁盘空间不足");
    QTest::newRow("no permission") << kNoPermission << QStringLiteral("写入记录失败：没有权限");
    QTest::newRow("read-only disk") << kReadOnlyDisk << QStringLiteral("写入记录失败：磁盘只读");
    QTest::newRow("I/O error") << kIoError << QStringLiteral("写入记录失败：磁盘读写出错");
    QTest::newRow("quota") << kQuota << QStringLiteral("写入记录失败：超出磁盘配额");
    QTest::newRow("too large") << kTooLarge << QStringLiteral("写入记录失败：文件太大");
    QTest::newRow("other") << kOther
                           << QStringLiteral("写入记录失败：") +
                                  QString::fromStdString(tbl::errorText(kOther));
  }
  void saysSystemErrors() {
    QFETCH(int, error);
    QFETCH(QString, shown);
    const tbl::FileFailure failure{tbl::FileStep::WriteRecord, error};
    QCOMPARE(tblgui::fileFailureText(failure), shown);
  }

  // A change refused because the path leads to another file now says so
  // in Chinese, and that nothing was written.
  void saysTheFileWasReplaced() {
    QCOMPARE(tblgui::fileFailureText({tbl::FileStep::FileReplaced, 0}),
             QStringLiteral("文件已被其他程序替换、移走或删除，未写入；请重新打开"));
    QCOMPARE(tblgui::fileFailureText({tbl::FileStep::FileReplaced, kNoPermission}),
             QStringLiteral("无法确认文件仍在原处：没有权限"));
  }

  // A file that cannot be opened or read is told in Chinese throughout:
  // the step, and the system's error beneath it.
  void saysWhyAFileCannotBeOpened_data() {
    using P = tbl::OpenProblem;
    using S = tbl::OpenStep;
    QTest::addColumn<tbl::OpenFailure>("failure");
    QTest::addColumn<QString>("shown");
    QTest::newRow("records unreadable")
        << because(failed(P::Unreadable, S::LoadRecords), tbl::FileStep::ReadRecords, kIoError)
        << QStringLiteral("无法读取：读取记录失败：磁盘读写出错");
    QTest::newRow("system error") << failed(P::Other, S::OpenFile, kIoError)
                                  << QStringLiteral("无法打开：磁盘读写出错");
    QTest::newRow("not UTF-8") << failed(P::Other, S::PathNotUtf8)
                               << QStringLiteral("无法打开：路径不是有效的 UTF-8");
    QTest::newRow("readers' lock") << failed(P::Other, S::LockForReading, kIoError)
                                   << QStringLiteral("无法打开：无法加读锁：磁盘读写出错");
    tbl::OpenFailure journal =
        because(failed(P::Other, S::ReadJournal), tbl::FileStep::ReadJournal, kIoError);
    journal.otherPath = "/d/t.tbl-journal";
    QTest::newRow("journal unreadable")
        << journal
        << QStringLiteral("无法打开：日志文件 /d/t.tbl-journal：读取日志文件失败：磁盘读写出错");
    const tbl::OpenFailure rollBack =
        because(failed(P::Other, S::RollBack), tbl::FileStep::PutBack, kNoPermission);
    QTest::newRow("roll back")
        << rollBack
        << QStringLiteral("无法打开：上次未完成的修改无法撤销：恢复原文件失败：没有权限");
    tbl::OpenFailure toRead = failed(P::Other, S::RollBackToRead);
    toRead.inner = std::make_shared<const tbl::OpenFailure>(rollBack);
    QTest::newRow("roll back to read")
        << toRead
        << QStringLiteral(
               "无法打开：上次未完成的修改须先撤销，这需要写入文件：上次未完成的修改无法撤销："
               "恢复原文件失败：没有权限");
    QTest::newRow("whole read") << failed(P::Unreadable, S::ReadWhole, kIoError)
                                << QStringLiteral("无法读取：磁盘读写出错");
    // The causes a user acts on keep their own words, whatever the step.
    QTest::newRow("busy") << failed(P::Busy, S::WritersKeepFailing)
                          << QStringLiteral("无法打开：文件正被其他程序使用，请稍后再试");
    QTest::newRow("missing") << failed(P::Missing, S::OpenFile, kMissing)
                             << QStringLiteral("无法打开：文件不存在");
    QTest::newRow("replaced") << failed(P::Replaced, S::KeptReplaced)
                              << QStringLiteral("无法打开：文件已被其他程序替换、移走或删除");
  }
  void saysWhyAFileCannotBeOpened() {
    QFETCH(tbl::OpenFailure, failure);
    QFETCH(QString, shown);
    QCOMPARE(tblgui::openProblemText(failure), shown);
  }
};

QTEST_GUILESS_MAIN(ReasonsTest)
#include "reasons_test.moc"
