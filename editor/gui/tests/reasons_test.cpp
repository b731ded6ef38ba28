// The window's words for a refused character: a byte that is not a whole
// character is named as the byte, never as the private character that
// stands for it. And its words for the system's errors.
#include "reasons.h"

#include <QTest>
#include <cerrno>

#include "cp936.h"
#include "table_file.h"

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
    QTest::newRow("no space") << ENOSPC << QStringLiteral("写入记录失败：磁盘空间不足");
    QTest::newRow("no permission") << EACCES << QStringLiteral("写入记录失败：没有权限");
    QTest::newRow("read-only disk") << EROFS << QStringLiteral("写入记录失败：磁盘只读");
    QTest::newRow("I/O error") << EIO << QStringLiteral("写入记录失败：磁盘读写出错");
    QTest::newRow("quota") << EDQUOT << QStringLiteral("写入记录失败：超出磁盘配额");
    QTest::newRow("too large") << EFBIG << QStringLiteral("写入记录失败：文件太大");
    QTest::newRow("other") << ENODEV
                           << QStringLiteral("写入记录失败：") +
                                  QString::fromStdString(tbl::errorText(ENODEV));
  }
  void saysSystemErrors() {
    QFETCH(int, error);
    QFETCH(QString, shown);
    const tbl::FileFailure failure{tbl::FileStep::WriteRecord, error};
    QCOMPARE(tblgui::fileFailureText(failure), shown);
  }
};

QTEST_GUILESS_MAIN(ReasonsTest)
#include "reasons_test.moc"
