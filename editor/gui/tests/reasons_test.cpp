// The window's words for a refused character: a byte that is not a whole
// character is named as the byte, never as the private character that
// stands for it.
#include "reasons.h"

#include <QTest>

#include "cp936.h"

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
};

QTEST_GUILESS_MAIN(ReasonsTest)
#include "reasons_test.moc"
