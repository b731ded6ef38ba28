// Every one of the 26 editor windows against the facts of its design:
// caption, client size, list, boxes and labels, help memo and buttons.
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
#include "record_list_view.h"
#include "table_windows.h"
#include "test_support.h"

using tbltest::child;

namespace {

// The windows as designed; written out here rather than taken from the
// layouts, so a layout or a window that drifts from them fails.
struct WindowFacts {
  const char* windowClass;
  const char* fileName;
  int boxes;
  QSize client;
  int listHeight;
  const char* keyColumn;
  const char* listColumn;
  const char* helpMemo;
  QRect helpRect;
  QRect panelRect;
};

const WindowFacts kWindows[] = {
    {"TBlueObjectBase",
     "BlueObjectBase.tbl",
     47,
     {756, 588},
     545,
     "编号",
     "名称",
     "Memo1",
     {576, 12, 169, 433},
     {576, 456, 169, 97}},
    {"TCharacterStateBase",
     "CharacterStateBase.tbl",
     7,
     {606, 406},
     369,
     "编号",
     "名称",
     "Memo2",
     {428, 8, 169, 385},
     {234, 296, 185, 97}},
    {"TCivilian",
     "Civilian.tbl",
     3,
     {607, 330},
     297,
     "编号",
     "名称",
     "Memo2",
     {428, 8, 169, 313},
     {218, 200, 185, 97}},
    {"TCountryMaterial",
     "CountryMaterial.tbl",
     4,
     {561, 314},
     281,
     "编号",
     "物品ID",
     "Memo2",
     {385, 8, 169, 289},
     {194, 200, 185, 97}},
    {"TDropGoldObjectBase",
     "DropGoldObjectBase.tbl",
     47,
     {756, 588},
     545,
     "编号",
     "名称",
     "Memo1",
     {576, 12, 169, 433},
     {576, 456, 169, 97}},
    {"TExperienceBase",
     "ExperienceBase.tbl",
     3,
     {561, 314},
     281,
     "等级",
     "所需经验",
     "Memo2",
     {385, 8, 169, 289},
     {194, 200, 185, 97}},
    {"TFiveSetBase",
     "FiveSetBase.tbl",
     6,
     {557, 301},
     265,
     "编号",
     "物理伤害减少",
     "Memo1",
     {384, 12, 169, 277},
     {200, 192, 169, 97}},
    {"TGoldObjectBase",
     "GoldObjectBase.tbl",
     47,
     {756, 588},
     545,
     "编号",
     "名称",
     "Memo1",
     {576, 12, 169, 433},
     {576, 456, 169, 97}},
    {"THairColour",
     "HairColour.tbl",
     4,
     {561, 314},
     281,
     "编号",
     "名称",
     "Memo2",
     {385, 8, 169, 289},
     {194, 200, 185, 97}},
    {"THairStyle",
     "HairStyle.tbl",
     6,
     {561, 314},
     281,
     "编号",
     "名称",
     "Memo2",
     {385, 8, 169, 289},
     {194, 200, 185, 97}},
    {"THeadListBase",
     "HeadListBase.tbl",
     5,
     {561, 314},
     281,
     "编号",
     "名称",
     "Memo2",
     {385, 8, 169, 289},
     {194, 200, 185, 97}},
    {"THolyObjectBase",
     "HolyObjectBase.tbl",
     16,
     {726, 364},
     329,
     "编号",
     "名称",
     "Memo2",
     {550, 8, 169, 345},
     {266, 248, 185, 97}},
    {"THonorBase",
     "HonorBase.tbl",
     2,
     {561, 237},
     201,
     "等级",
     "所需经验",
     "Memo2",
     {385, 8, 169, 217},
     {194, 128, 185, 97}},
    {"TKnight",
     "Knight.tbl",
     3,
     {561, 314},
     281,
     "编号",
     "名称",
     "Memo2",
     {385, 8, 169, 289},
     {194, 200, 185, 97}},
    {"TNpcBase",
     "NpcBase.tbl",
     41,
     {747, 520},
     481,
     "编号",
     "名称",
     "Memo1",
     {570, 12, 169, 389},
     {570, 408, 169, 97}},
    {"TObjectBase",
     "ObjectBase.tbl",
     44,
     {730, 539},
     505,
     "编号",
     "名称",
     "Memo1",
     {552, 12, 169, 413},
     {552, 432, 169, 97}},
    {"TObjectUp",
     "ObjectUp.tbl",
     2,
     {561, 237},
     201,
     "编号",
     "名称",
     "Memo2",
     {385, 8, 169, 217},
     {194, 128, 185, 97}},
    {"TPetBase",
     "PetBase.tbl",
     17,
     {539, 423},
     393,
     "编号",
     "等级",
     "Memo1",
     {360, 12, 169, 293},
     {360, 312, 169, 97}},
    {"TSetObjectBase",
     "SetObjectBase.tbl",
     8,
     {611, 317},
     289,
     "编号",
     "名称",
     "Memo1",
     {435, 12, 169, 293},
     {234, 208, 185, 97}},
    {"TSkillBase",
     "SkillBase.tbl",
     24,
     {747, 413},
     385,
     "技能ID",
     "技能名称",
     "Memo1",
     {570, 12, 169, 389},
     {282, 304, 185, 97}},
    {"TSkillLevelBase",
     "SkillLevelBase.tbl",
     28,
     {739, 479},
     449,
     "技能ID",
     "技能名称",
     "Memo1",
     {563, 12, 169, 461},
     {290, 376, 185, 97}},
    {"TSoulStoneBase",
     "SoulStoneBase.tbl",
     39,
     {761, 498},
     465,
     "编号",
     "名称",
     "Memo1",
     {583, 12, 169, 373},
     {583, 392, 169, 97}},
    {"TUpgradeObjectBase",
     "UpgradeObjectBase.tbl",
     14,
     {718, 314},
     281,
     "编号",
     "名称",
     "Memo1",
     {538, 12, 169, 293},
     {282, 200, 185, 97}},
    {"TWorkSkillBase",
     "WorkSkillBase.tbl",
     14,
     {740, 314},
     281,
     "技能ID",
     "技能名称",
     "Memo1",
     {562, 12, 169, 293},
     {290, 200, 185, 97}},
    {"TZhuanExperienceBase",
     "ZhuanExperienceBase.tbl",
     2,
     {561, 292},
     257,
     "等级",
     "所需经验",
     "Memo2",
     {385, 8, 169, 273},
     {194, 184, 185, 97}},
    {"TZhuanGoldObjectBase",
     "ZhuanGoldObjectBase.tbl",
     47,
     {756, 588},
     545,
     "编号",
     "名称",
     "Memo1",
     {576, 12, 169, 433},
     {576, 456, 169, 97}},
};

const QString kHelpLines[] = {"问：如何修改",
                              "答：在相应的属性框内修改为",
                              "你要的内容，再点击保存即可",
                              "",
                              "问：如何添加",
                              "答：在编号属性框中输入新记",
                              "录的编号，编号不能与其它记",
                              "录重复，然后在其余属性框中",
                              "输入相关内容，点击添加记录",
                              "即可",
                              "",
                              "问：如何删除",
                              "答：在“列表框”中选中要删",
                              "除的记录，点击删除记录即可"};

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

QString str(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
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
  void boxesOfObjectBase();
  void labelsOfCharacterStateBase();
  void civilianOpensAtItsPlace();
};

void WindowsTest::window_data() {
  QTest::addColumn<int>("index");
  for (int i = 0; i < static_cast<int>(std::size(kWindows)); ++i)
    QTest::newRow(kWindows[i].windowClass) << i;
}

void WindowsTest::window() {
  QFETCH(int, index);
  const WindowFacts& facts = kWindows[index];
  const tbl::TableLayout* layout = layoutOf(facts.windowClass);
  QVERIFY(layout);
  QCOMPARE(str(layout->fileName), QString(facts.fileName));

  // A missing file: the window opens empty, which is all the geometry needs.
  auto window = tblgui::createTableWindow(*layout, "/nonexistent/" + QString(facts.fileName));
  QCOMPARE(window->metaObject()->className(), QByteArray("tblgui::") + facts.windowClass);
  QCOMPARE(window->windowTitle(), QString(facts.fileName));
  QCOMPARE(window->size(), facts.client);
  QCOMPARE(window->minimumSize(), facts.client);
  QCOMPARE(window->maximumSize(), facts.client);
  const Qt::WindowFlags flags = window->windowFlags();
  QVERIFY(flags & Qt::CustomizeWindowHint);
  QVERIFY(!(flags & (Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                     Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));
  QCOMPARE(window->font().pixelSize(), 12);

  auto* list = child<tblgui::RecordListView>(window.get(), "ListView1");
  QVERIFY(list);
  QCOMPARE(list->geometry(), QRect(8, 8, 161, facts.listHeight));
  QCOMPARE(list->model()->headerData(0, Qt::Horizontal).toString(), QString(facts.keyColumn));
  QCOMPARE(list->model()->headerData(1, Qt::Horizontal).toString(), QString(facts.listColumn));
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
  QCOMPARE(vertical->geometry(), QRect(168, 8, 19, facts.listHeight));
  QCOMPARE(horizontal->orientation(), Qt::Horizontal);
  QCOMPARE(horizontal->geometry(), QRect(8, 8 + facts.listHeight, 177, 19));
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
    const QString name = str(row->box);
    QWidget* box = child<QWidget>(window.get(), name);
    QVERIFY2(box, qPrintable(name));
    QCOMPARE(box->geometry(), rect(row->boxRect));
    if (row->multiLine) {
      QVERIFY(qobject_cast<QPlainTextEdit*>(box));
      QVERIFY(!qobject_cast<QPlainTextEdit*>(box)->isReadOnly());
    } else {
      auto* line = qobject_cast<QLineEdit*>(box);
      QVERIFY2(line, qPrintable(name));
      QVERIFY(name.startsWith("Edit"));
      QCOMPARE(line->height(), 18);
      QVERIFY(!line->hasFrame());
      QVERIFY(line->maxLength() >= 1 << 30);
    }
    auto* label = child<QLabel>(window.get(), str(row->label));
    QVERIFY2(label, qPrintable(str(row->label)));
    QCOMPARE(label->text(), str(row->caption));
    QCOMPARE(label->y(), box->y());
    QCOMPARE(label->x() + label->width(), box->x() - row->labelGap);
    QVERIFY(row->labelGap > 0 && row->labelGap <= 12);
    QVERIFY(label->alignment() & Qt::AlignRight);
    QVERIFY(label->x() >= 8 + 161);
  }
  QCOMPARE(boxes, facts.boxes);
  QVERIFY(!window->findChild<QLineEdit*>(QString("Edit%1").arg(facts.boxes + 1)));

  auto* help = child<QPlainTextEdit>(window.get(), facts.helpMemo);
  QVERIFY(help);
  QVERIFY(help->isReadOnly());
  QCOMPARE(help->geometry(), facts.helpRect);
  QCOMPARE(help->toPlainText().split('\n'),
           QStringList(std::begin(kHelpLines), std::end(kHelpLines)));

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
  if (!needsScrollBar) QCOMPARE(shown.lines, int(std::size(kHelpLines)));

  auto* panel = child<QWidget>(window.get(), "spSkinPanel1");
  QVERIFY(panel);
  QCOMPARE(panel->geometry(), facts.panelRect);
  const bool wide = facts.panelRect.width() == 185;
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

// The first window's two columns of 22 boxes, written out from its design.
void WindowsTest::boxesOfObjectBase() {
  const int left[] = {12,  35,  59,  83,  107, 131, 154, 178, 202, 226, 250,
                      274, 297, 321, 345, 369, 393, 417, 440, 464, 488, 512};
  auto window = tblgui::createTableWindow(*layoutOf("TObjectBase"), "/nonexistent/ObjectBase.tbl");
  for (int i = 0; i < 44; ++i) {
    const bool second = i >= 22;
    int y = left[i % 22];
    if (second && (i % 22 == 11)) y = 273;
    if (second && (i % 22 == 16)) y = 392;
    if (second && (i % 22 == 17)) y = 416;
    auto* box = child<QLineEdit>(window.get(), QString("Edit%1").arg(i + 1));
    QVERIFY(box);
    QCOMPARE(box->geometry(), QRect(second ? 440 : 264, y, 100, 18));
    auto* label = child<QLabel>(window.get(), QString("Label%1").arg(i + 1));
    QVERIFY(label);
    QCOMPARE(label->x() + label->width(), second ? 432 : 260);
    QCOMPARE(label->y(), y);
  }
  QCOMPARE(child<QLabel>(window.get(), "Label2")->text(), QString("名称"));
  QCOMPARE(child<QLabel>(window.get(), "Label44")->text(), QString("神圣标识"));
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
