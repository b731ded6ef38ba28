// Every editor window against the layout it was made from: caption, client
// size, list, boxes and labels, help memo and buttons. The layouts
// themselves are held to facts written out independently in the tables'
// tests; the parts every window shares are written out here.
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <memory>

#include "catalogue.h"
#include "qt_text.h"
#include "record_list_view.h"
#include "table_windows.h"
#include "test_support.h"

using tblgui::toQString;
using tbltest::child;

namespace {

// The text laid out as a plain text memo lays it out, at a given width.
struct Wrapped {
  int lines = 0;
  qreal height = 0;
};

Wrapped wrap(const QString& text, const QFont& font, qreal width) {
  Wrapped result;
  for (const QString& paragraph : text.split('\n')) {
    QTextLayout layout(paragraph, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
      line.setLineWidth(width);
      ++result.lines;
      result.height += line.height();
    }
    layout.endLayout();
  }
  return result;
}

// The lines the memo has laid its text out in.
int drawnLines(const QPlainTextEdit& memo) {
  int lines = 0;
  for (QTextBlock block = memo.document()->begin(); block.isValid(); block = block.next())
    lines += block.layout()->lineCount();
  return lines;
}

QRect rect(const tbl::Rect& r) {
  return QRect(r.x, r.y, r.width, r.height);
}

const tbl::TableLayout* layoutOf(const char* windowClass) {
  for (const tbl::TableLayout* layout : tbl::catalogue())
    if (layout->windowClass == windowClass) return layout;
  return nullptr;
}

}  // namespace

class WindowsTest : public QObject {
  Q_OBJECT

 private slots:
  void window_data();
  void window();
  void labelsOfCharacterStateBase();
  void civilianOpensAtItsPlace();
};

void WindowsTest::window_data() {
  QTest::addColumn<int>("index");
  const auto& tables = tbl::catalogue();
  for (int i = 0; i < static_cast<int>(tables.size()); ++i)
    QTest::newRow(std::string(tables[i]->windowClass).c_str()) << i;
}

void WindowsTest::window() {
  QFETCH(int, index);
  const tbl::TableLayout* layout = tbl::catalogue()[static_cast<std::size_t>(index)];
  const tbl::WindowGeometry& design = layout->window;
  const QSize client(design.clientWidth, design.clientHeight);

  // A missing file: the window opens empty, which is all the geometry needs.
  auto window = tblgui::createTableWindow(*layout, "/nonexistent/" + toQString(layout->fileName));
  QCOMPARE(window->metaObject()->className(),
           QByteArray("tblgui::") + QByteArray::fromStdString(std::string(layout->windowClass)));
  QCOMPARE(window->windowTitle(), toQString(layout->fileName));
  QCOMPARE(window->size(), client);
  QCOMPARE(window->minimumSize(), client);
  QCOMPARE(window->maximumSize(), client);
  const Qt::WindowFlags flags = window->windowFlags();
  QVERIFY(flags & Qt::CustomizeWindowHint);
  QVERIFY(!(flags & (Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                     Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));
  QCOMPARE(window->font().pixelSize(), 12);

  auto* list = child<tblgui::RecordListView>(window.get(), "ListView1");
  QVERIFY(list);
  QCOMPARE(list->geometry(), QRect(8, 8, 161, design.listHeight));
  QCOMPARE(list->model()->headerData(0, Qt::Horizontal).toString(), toQString(layout->keyColumn));
  QCOMPARE(list->model()->headerData(1, Qt::Horizontal).toString(), toQString(layout->listColumn));
  QCOMPARE(list->columnWidth(0), 60);
  QCOMPARE(list->columnWidth(1), 100);
  QCOMPARE(list->selectionBehavior(), QAbstractItemView::SelectRows);
  QCOMPARE(list->selectionMode(), QAbstractItemView::SingleSelection);
  QCOMPARE(list->editTriggers(), QAbstractItemView::NoEditTriggers);
  // A report with a caption bar that cannot sort: nothing to click, no indicator.
  QHeaderView* header = list->horizontalHeader();
  QVERIFY(!header->isHidden());
  QCOMPARE(header->orientation(), Qt::Horizontal);
  QCOMPARE(header->count(), 2);
  QVERIFY(!header->sectionsClickable());
  QVERIFY(!header->isSortIndicatorShown());
  // The list's scroll bars stand beside and below it, hidden while nothing scrolls.
  auto* vertical = child<QScrollBar>(window.get(), "ScrollBar2");
  auto* horizontal = child<QScrollBar>(window.get(), "ScrollBar1");
  QVERIFY(vertical && horizontal);
  QCOMPARE(vertical->orientation(), Qt::Vertical);
  QCOMPARE(vertical->geometry(), QRect(168, 8, 19, design.listHeight));
  QCOMPARE(horizontal->orientation(), Qt::Horizontal);
  QCOMPARE(horizontal->geometry(), QRect(8, 8 + design.listHeight, 177, 19));
  QVERIFY(vertical->isHidden() && horizontal->isHidden());
  // The find box waits hidden in the horizontal scroll bar's row.
  auto* find = child<QWidget>(window.get(), "FindBar");
  QVERIFY(find && find->isHidden());
  QCOMPARE(find->geometry(), horizontal->geometry());
  QCOMPARE(list->emptyText(), QString("无法打开：文件不存在"));

  // Boxes: Edit1... (and a multi-line Memo1) as many as the table has, each
  // where its layout row puts it, with its label right-aligned before it.
  int boxes = 0;
  for (const tbl::FieldRow* row : layout->editedRows()) {
    ++boxes;
    const QString name = toQString(row->box);
    QWidget* box = child<QWidget>(window.get(), name);
    QVERIFY2(box, qPrintable(name));
    QCOMPARE(box->geometry(), rect(row->boxRect));
    if (row->multiLine) {
      QVERIFY(qobject_cast<QPlainTextEdit*>(box));
      // No file to write: the boxes take no typing.
      QVERIFY(qobject_cast<QPlainTextEdit*>(box)->isReadOnly());
    } else {
      auto* line = qobject_cast<QLineEdit*>(box);
      QVERIFY2(line, qPrintable(name));
      QVERIFY(name.startsWith("Edit"));
      QCOMPARE(line->height(), 18);
      QVERIFY(!line->hasFrame());
      QVERIFY(line->maxLength() >= 1 << 30);
    }
    auto* label = child<QLabel>(window.get(), toQString(row->label));
    QVERIFY2(label, qPrintable(toQString(row->label)));
    QCOMPARE(label->text(), toQString(row->caption));
    QCOMPARE(label->y(), box->y());
    QCOMPARE(label->x() + label->width(), box->x() - row->labelGap);
    QVERIFY(row->labelGap > 0 && row->labelGap <= 12);
    QVERIFY(label->alignment() & Qt::AlignRight);
    QVERIFY(label->x() >= 8 + 161);
  }
  QCOMPARE(boxes, layout->editBoxes);
  QVERIFY(!window->findChild<QLineEdit*>(QString("Edit%1").arg(layout->editBoxes + 1)));

  auto* help = child<QPlainTextEdit>(window.get(), toQString(design.helpMemo));
  QVERIFY(help);
  QVERIFY(help->isReadOnly());
  QCOMPARE(help->geometry(), rect(design.helpMemoRect));
  const qsizetype helpLines = help->toPlainText().split('\n').size();
  QVERIFY(helpLines > 1);

  // What the memo draws at its final size: the text wrapped at the width it
  // really has, and a scroll bar only when the wrapped text does not fit.
  window->show();
  QVERIFY(QTest::qWaitForWindowExposed(window.get()));
  const qreal margin = help->document()->documentMargin();
  const int viewHeight = help->viewport()->height();
  const Wrapped unscrolled = wrap(help->toPlainText(), help->font(), help->width() - 2 * margin);
  // The last line would end below the memo's bottom edge.
  const bool needsScrollBar = margin + unscrolled.height > viewHeight;
  QCOMPARE(help->verticalScrollBar()->isVisible(), needsScrollBar);
  const Wrapped shown =
      wrap(help->toPlainText(), help->font(), help->viewport()->width() - 2 * margin);
  QCOMPARE(drawnLines(*help), shown.lines);
  if (!needsScrollBar) QCOMPARE(shown.lines, int(helpLines));

  auto* panel = child<QWidget>(window.get(), "spSkinPanel1");
  QVERIFY(panel);
  QCOMPARE(panel->geometry(), rect(design.panelRect));
  const bool wide = design.panelRect.width == 185;
  const struct {
    const char* name;
    const char* caption;
    QPoint narrow, broad;
  } buttons[] = {{"spSkinXFormButton1", "增加记录", {8, 16}, {12, 16}},
                 {"spSkinXFormButton2", "删除记录", {88, 16}, {100, 16}},
                 {"spSkinXFormButton3", "保  存", {8, 56}, {12, 56}},
                 {"spSkinXFormButton4", "关  闭", {88, 56}, {100, 56}}};
  for (const auto& b : buttons) {
    auto* button = child<QPushButton>(panel, b.name);
    QVERIFY2(button, b.name);
    QCOMPARE(button->text(), QString(b.caption));
    QCOMPARE(button->geometry(), QRect(wide ? b.broad : b.narrow, QSize(70, 25)));
  }
}

// Labels 5 to 7 are paired out of their numbers' order in this window.
void WindowsTest::labelsOfCharacterStateBase() {
  auto window = tblgui::createTableWindow(*layoutOf("TCharacterStateBase"),
                                          "/nonexistent/CharacterStateBase.tbl");
  const struct {
    const char* box;
    QRect place;
    const char* label;
    const char* caption;
  } rows[] = {{"Edit1", {234, 12, 100, 18}, "Label1", "编号"},
              {"Edit2", {234, 35, 185, 18}, "Label2", "名称"},
              {"Edit3", {234, 59, 97, 18}, "Label3", "未知1"},
              {"Edit4", {234, 83, 97, 18}, "Label4", "未知2"},
              {"Edit5", {234, 106, 100, 18}, "Label6", "未知3"},
              {"Memo1", {234, 132, 185, 129}, "Label5", "说明"},
              {"Edit6", {234, 268, 97, 18}, "Label7", "未知4"}};
  for (const auto& row : rows) {
    QWidget* box = child<QWidget>(window.get(), row.box);
    QVERIFY2(box, row.box);
    QCOMPARE(box->geometry(), row.place);
    auto* label = child<QLabel>(window.get(), row.label);
    QVERIFY2(label, row.label);
    QCOMPARE(label->text(), QString(row.caption));
    QCOMPARE(label->y(), row.place.y());
    QVERIFY(label->x() + label->width() < 234);
  }
  QVERIFY(qobject_cast<QPlainTextEdit*>(child<QWidget>(window.get(), "Memo1")));
}

void WindowsTest::civilianOpensAtItsPlace() {
  auto window = tblgui::createTableWindow(*layoutOf("TCivilian"), "/nonexistent/Civilian.tbl");
  window->show();
  QVERIFY(QTest::qWaitForWindowExposed(window.get()));
  QCOMPARE(window->pos(), QPoint(145, 237));
  window->reject();
}

QTEST_MAIN(WindowsTest)
#include "windows_test.moc"
