// Random layout files, with and without a designed window, opened in the
// editor: the window is the layout's size, every box and label lies inside
// it clear of the list, the help memo, the panel and each other, and a
// table's record shows in the boxes as the test's own model of its bytes
// says. Also the choice between two layouts of one file, and a launcher
// that grows by a column for a folder's own tables.
#include <QDir>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <cstdint>
#include <memory>
#include <random>

#include "UnitMain.h"
#include "catalogue.h"
#include "layout_file.h"
#include "qt_text.h"
#include "table_windows.h"
#include "test_support.h"
#include "window_frame.h"

using tblgui::toQString;

namespace {

// Portable draws from a fixed seed: the same layouts on every platform.
class Draw {
 public:
  explicit Draw(std::uint32_t seed) : engine_(seed) {}
  int below(int n) { return static_cast<int>(engine_() % static_cast<std::uint32_t>(n)); }
  int between(int low, int high) { return low + below(high - low + 1); }
  bool chance(int percent) { return below(100) < percent; }

 private:
  std::mt19937 engine_;
};

const QString kChinese =
    QStringLiteral("编号名称等级经验攻击防御速度说明类型价格耐久重量图标颜色品质");

struct Field {
  QString kind;  // int32, int64, text
  int width = 4;
  QString caption;  // empty: not shown
  bool multiline = false;
  qint64 fallback = 0;
  QString box;
  QRect rect;
};

// A random layout's fields and its text.
struct RandomLayout {
  QList<Field> fields;
  bool designed = false;
  QSize client;
  QString text;
};

QString caption(Draw& draw) {
  QString text;
  const int n = draw.between(1, 5);
  for (int i = 0; i < n; ++i) {
    text += draw.chance(70) ? kChinese[draw.below(static_cast<int>(kChinese.size()))]
                            : QChar('a' + draw.below(26));
  }
  return text;
}

RandomLayout randomLayout(Draw& draw, const QString& fileName) {
  RandomLayout l;
  l.designed = draw.chance(50);
  Field key;
  key.kind = "int32";
  key.caption = caption(draw);
  l.fields.append(key);
  const int count = draw.between(1, draw.chance(20) ? 60 : 12);
  for (int i = 0; i < count; ++i) {
    Field f;
    const int k = draw.below(5);
    f.kind = k < 2 ? "int32" : k == 2 ? "int64" : "text";
    f.width = f.kind == "int32" ? 4 : f.kind == "int64" ? 8 : draw.between(2, 80);
    if (i == 0 || draw.chance(85)) f.caption = caption(draw);
    f.multiline = f.kind == "text" && !f.caption.isEmpty() && f.width >= 16 && draw.chance(25);
    if (f.kind != "text" && !f.caption.isEmpty() && draw.chance(30)) f.fallback = -draw.below(99);
    l.fields.append(f);
  }
  int edit = 0, memo = 1;  // Memo1 is the help memo's
  for (Field& f : l.fields) {
    if (f.caption.isEmpty()) continue;
    f.box =
        f.multiline ? QStringLiteral("Memo%1").arg(++memo) : QStringLiteral("Edit%1").arg(++edit);
  }

  QString t = QStringLiteral("file = \"%1\"\nfields = [\n").arg(fileName);
  int x = 260, y = 12, row = 0, bottom = 0, right = 0;
  const int perColumn = draw.between(6, 16);
  for (Field& f : l.fields) {
    t += QStringLiteral("  { kind = \"%1\"").arg(f.kind);
    if (f.kind == "text") t += QStringLiteral(", width = %1").arg(f.width);
    if (!f.caption.isEmpty()) {
      t += QStringLiteral(", caption = \"%1\"").arg(f.caption);
      if (f.multiline) t += ", multiline = true";
      if (f.fallback) t += QStringLiteral(", default = %1").arg(f.fallback);
      if (l.designed) {
        if (row++ == perColumn) {
          x += 260;
          y = 12;
          row = 1;
        }
        f.rect = QRect(x, y, draw.between(60, 180), f.multiline ? draw.between(40, 90) : 18);
        y += f.rect.height() + draw.between(5, 12);
        bottom = std::max(bottom, y);
        right = std::max(right, f.rect.right() + 1);
        t += QStringLiteral(", rect = [%1, %2, %3, %4]")
                 .arg(f.rect.x())
                 .arg(f.rect.y())
                 .arg(f.rect.width())
                 .arg(f.rect.height());
      }
    }
    t += " },\n";
  }
  t += "]\n";
  if (l.designed) {
    const int panelWidth = draw.chance(50) ? 169 : 185;
    const int helpX = std::max(right, 260 + panelWidth) + draw.between(8, 30);
    const int height = std::max(bottom + 10 + 97 + draw.between(8, 20), 200);
    l.client = QSize(helpX + 169 + draw.between(8, 20), height);
    t += QStringLiteral(
             "[window]\nclient = [%1, %2]\nlist_height = %3\nhelp_memo = \"Memo1\"\n"
             "help_memo_rect = [%4, 8, 169, %5]\npanel_rect = [260, %6, %7, 97]\n")
             .arg(l.client.width())
             .arg(l.client.height())
             .arg(draw.between(50, height - 8 - 19 - 1))
             .arg(helpX)
             .arg(height - 16)
             .arg(bottom + 10)
             .arg(panelWidth);
  }
  l.text = t;
  return l;
}

// A record of random values, as bytes and as the boxes show them.
struct RandomRecord {
  QByteArray bytes;
  QStringList texts;  // of the shown fields, in order
};

RandomRecord randomRecord(Draw& draw, const RandomLayout& l) {
  RandomRecord r;
  for (const Field& f : l.fields) {
    QByteArray field;
    QString text;
    if (f.kind == "int32") {
      const auto v = static_cast<qint32>(draw.between(-100000, 100000));
      field = tbltest::int32le(v);
      text = QString::number(v);
    } else if (f.kind == "int64") {
      const qint64 v = qint64{draw.between(-1000, 1000)} * 1000000007LL;
      field = tbltest::int64le(v);
      text = QString::number(v);
    } else {
      while (tbltest::gbk(text).size() + 2 < f.width - 1 && draw.chance(80)) {
        text += draw.chance(50) ? kChinese[draw.below(static_cast<int>(kChinese.size()))]
                                : QChar('A' + draw.below(26));
      }
      field = tbltest::textField(tbltest::gbk(text), f.width);
    }
    r.bytes += field;
    if (!f.caption.isEmpty()) r.texts << text;
  }
  return r;
}

QString boxText(QWidget* box) {
  if (auto* line = qobject_cast<QLineEdit*>(box)) return line->text();
  if (auto* memo = qobject_cast<QPlainTextEdit*>(box)) return memo->toPlainText();
  return QStringLiteral("<no box>");
}

}  // namespace

class RandomLayoutsTest : public QObject {
  Q_OBJECT

 private slots:
  void windowsOfRandomLayouts();
  void recordsShowAsTheModelSays();
  void thePickerChoosesBetweenLayoutsThatFit();
  void manyTablesGrowTheLauncher();

 private:
  QTemporaryDir examples_;
};

// Each box and label inside the window, clear of the list, the help memo,
// the panel and each other; a computed form's labels too.
void RandomLayoutsTest::windowsOfRandomLayouts() {
  Draw draw(33);
  for (int n = 0; n < 60; ++n) {
    const RandomLayout l = randomLayout(draw, QStringLiteral("Rnd%1.tbl").arg(n));
    tbl::LayoutRead read = tbl::readLayout(l.text.toStdString(), "r.toml", "r.toml", "r");
    if (auto* fault = std::get_if<tbl::LayoutFault>(&read))
      QFAIL(qPrintable(toQString(fault->describe()) + "\n" + l.text));
    const auto loaded = std::move(std::get<std::unique_ptr<tbl::LoadedLayout>>(read));
    const tbl::TableLayout& layout = loaded->layout();
    QCOMPARE(loaded->designed(), l.designed);
    auto window = tblgui::createTableWindow(layout, QStringLiteral("/nonexistent/Rnd.tbl"));
    const QSize size(layout.window.clientWidth, layout.window.clientHeight);
    QCOMPARE(window->size(), size);
    if (l.designed) QCOMPARE(size, l.client);
    const QRect inside(QPoint(0, 0), size);
    const tbl::Rect list = tbl::frame::listArea(layout.window.listHeight);
    const tbl::Rect help = layout.window.helpMemoRect;
    const tbl::Rect panel = layout.window.panelRect;
    QList<QPair<QString, QRect>> taken = {
        {"the list", QRect(list.x, list.y, list.width, list.height)},
        {"the help memo", QRect(help.x, help.y, help.width, help.height)},
        {"the panel", QRect(panel.x, panel.y, panel.width, panel.height)}};
    for (const Field& f : l.fields) {
      if (f.box.isEmpty()) continue;
      auto* box = window->findChild<QWidget*>(f.box);
      QVERIFY2(box, qPrintable(f.box));
      if (l.designed) QCOMPARE(box->geometry(), f.rect);
      QCOMPARE(box->geometry().height() == 18, !f.multiline);
      taken.append({f.box, box->geometry()});
    }
    for (const QLabel* label : window->findChildren<QLabel*>(Qt::FindDirectChildrenOnly)) {
      if (!label->objectName().startsWith("Label")) continue;
      // A designed window's labels stand where its designer put them; a
      // computed form's must have room.
      if (!l.designed) taken.append({label->objectName(), label->geometry()});
    }
    for (int i = 0; i < taken.size(); ++i) {
      QVERIFY2(
          inside.contains(taken[i].second),
          qPrintable(QStringLiteral("%1 outside the window in\n%2").arg(taken[i].first, l.text)));
      for (int j = i + 1; j < taken.size(); ++j) {
        QVERIFY2(
            !taken[i].second.intersects(taken[j].second),
            qPrintable(
                QStringLiteral("%1 over %2 in\n%3").arg(taken[i].first, taken[j].first, l.text)));
      }
    }
  }
}

// A folder's random layout and a table of random records: opened from the
// launcher, the first record shows in the boxes as its bytes say.
void RandomLayoutsTest::recordsShowAsTheModelSays() {
  Draw draw(34);
  tblgui::TMainForm launcher(examples_.path());
  for (int n = 0; n < 15; ++n) {
    QTemporaryDir folder(QDir::tempPath() + QStringLiteral("/数据-XXXXXX"));
    QVERIFY(QDir(folder.path()).mkdir("tbllayouts"));
    const QString name = QStringLiteral("Rnd%1.tbl").arg(n);
    const RandomLayout l = randomLayout(draw, name);
    tbltest::writeFile(folder.filePath(QStringLiteral("tbllayouts/Rnd%1.toml").arg(n)),
                       l.text.toUtf8());
    QList<QByteArray> bytes;
    QList<RandomRecord> records;
    for (int i = draw.between(1, 4); i > 0; --i) {
      records.append(randomRecord(draw, l));
      bytes.append(records.last().bytes);
    }
    const QByteArray table = tbltest::tableBytes(static_cast<qint32>(bytes.size()), bytes);
    tbltest::writeFile(folder.filePath(name), table);

    tbltest::ModalScript script;
    QStringList shown;
    bool opened = false;
    script.onWindow = [&](QDialog& window) {
      opened = true;
      for (const Field& f : l.fields) {
        if (!f.box.isEmpty()) shown << boxText(window.findChild<QWidget*>(f.box));
      }
      return int(QDialog::Rejected);
    };
    QVERIFY2(launcher.openFile(folder.filePath(name)), qPrintable(l.text));
    QVERIFY(opened);
    QCOMPARE(shown, records.first().texts);
    QCOMPARE(tbltest::readFile(folder.filePath(name)), table);  // opening writes nothing
  }
}

// Two layouts of one file that both fit: the editor asks, names both, and
// opens the table with the one picked.
void RandomLayoutsTest::thePickerChoosesBetweenLayoutsThatFit() {
  QTemporaryDir folder;
  QVERIFY(QDir(folder.path()).mkdir("tbllayouts"));
  // ObjectUp is shipped with 8-byte records; the folder's has 16.
  tbltest::writeFile(folder.filePath("tbllayouts/ObjectUp-v2.toml"), R"(file = "ObjectUp.tbl"
fields = [
  { kind = "int32", caption = "编号" },
  { kind = "int32", caption = "等级" },
  { kind = "int64", caption = "价格" },
]
)");
  // 32 bytes of records: four of 8 or two of 16.
  QList<QByteArray> records;
  for (qint32 v : {1, 2, 3, 4}) records << tbltest::int32le(v) + tbltest::int32le(v * 10);
  const QString path = folder.filePath("ObjectUp.tbl");
  tbltest::writeFile(path, tbltest::tableBytes(4, records));
  tblgui::TMainForm launcher(examples_.path());

  for (const QString& pick :
       {QStringLiteral("ObjectUp-v2"), QStringLiteral("ObjectUp"), QString()}) {
    tbltest::ModalScript script;
    QStringList offered;
    QString question, windowTitle;
    int rows = -1;
    script.onWindow = [&](QDialog& dialog) {
      if (auto* ask = qobject_cast<QInputDialog*>(&dialog)) {
        offered = ask->comboBoxItems();
        question = ask->labelText();
        for (const QString& item : offered) {
          if (!pick.isEmpty() && item.startsWith(pick + QStringLiteral("（"))) {
            ask->setTextValue(item);
            return int(QDialog::Accepted);
          }
        }
        return int(QDialog::Rejected);
      }
      windowTitle = dialog.windowTitle();
      if (auto* list = dialog.findChild<QAbstractItemView*>("ListView1"))
        rows = list->model()->rowCount();
      return int(QDialog::Rejected);
    };
    const bool opened = launcher.openFile(path);
    QCOMPARE(opened, !pick.isEmpty());
    QCOMPARE(offered.size(), 2);
    QVERIFY2(question.contains(QStringLiteral("有多个表格布局")), qPrintable(question));
    QVERIFY(offered[0].startsWith(QStringLiteral("ObjectUp-v2（每条记录 16 字节")));
    QVERIFY(offered[0].endsWith(QStringLiteral("与文件长度相符")));
    QVERIFY(offered[1].startsWith(QStringLiteral("ObjectUp（每条记录 8 字节，内置）")));
    QCOMPARE(rows, pick.isEmpty() ? -1 : pick == "ObjectUp" ? 4 : 2);
  }
  QCOMPARE(tbltest::readFile(path), tbltest::tableBytes(4, records));
}

// Twenty tables of a folder's own beside the 26 shipped: the launcher
// grows by columns of seven, the about button last, all buttons inside it.
void RandomLayoutsTest::manyTablesGrowTheLauncher() {
  QTemporaryDir folder;
  QVERIFY(QDir(folder.path()).mkdir("tbllayouts"));
  for (int i = 0; i < 20; ++i) {
    tbltest::writeFile(
        folder.filePath(QStringLiteral("tbllayouts/Own%1.toml").arg(i, 2, 10, QChar('0'))),
        QStringLiteral("file = \"Zz%1.tbl\"\nfields = [\n  { kind = \"int32\", "
                       "caption = \"编号\" },\n  { kind = \"int32\", caption = "
                       "\"等级\" },\n]\n")
            .arg(i, 2, 10, QChar('0'))
            .toUtf8());
  }
  const QString path = folder.filePath("Zz00.tbl");
  tbltest::writeFile(path, tbltest::tableBytes(0, {}));
  tblgui::TMainForm launcher(examples_.path());
  tbltest::ModalScript script;
  QVERIFY(launcher.openFile(path));
  const QList<QPushButton*> buttons =
      launcher.findChildren<QPushButton*>(Qt::FindDirectChildrenOnly);
  QCOMPARE(buttons.size(), qsizetype{26 + 20 + 1});
  // 47 buttons: seven columns, the last holding five.
  QCOMPARE(launcher.width(), 10 + 160 * 6 + 145 + 15);
  auto* about = launcher.findChild<QPushButton*>("Button47");
  QVERIFY(about);
  QCOMPARE(about->text(), QStringLiteral("关 于 我 们"));
  QCOMPARE(about->geometry().topLeft(), QPoint(10 + 160 * 6, 238));
  auto* last = launcher.findChild<QPushButton*>("Button46");
  QVERIFY(last);
  QCOMPARE(last->text(), QStringLiteral("Zz19.tbl"));
  const QRect inside(QPoint(0, 0), launcher.size());
  for (const QPushButton* b : buttons) {
    QVERIFY2(inside.contains(b->geometry()), qPrintable(b->objectName()));
    for (const QPushButton* other : buttons) {
      if (other != b) QVERIFY(!b->geometry().intersects(other->geometry()));
    }
  }
}

QTEST_MAIN(RandomLayoutsTest)
#include "random_layouts_test.moc"
