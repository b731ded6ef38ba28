// Time from nothing to the first record shown, for a 1,000,000-record
// ObjectUp.tbl: the core session alone, then the whole editor window, also
// with a rules file beside it. A second run reports how much the window's
// memory grows per record; a third times a find that runs through the whole
// list; a fourth a change of the selected record under rules that hold it
// against every other record.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <unistd.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <fstream>

#include "catalogue.h"
#include "find_bar.h"
#include "table_bytes.h"
#include "table_windows.h"
#include "temp_dir.h"

namespace {

constexpr int kRecords = 1'000'000;

const tbl::TableLayout& objectUp() {
  return *tbl::findTable("ObjectUp.tbl");
}

// Removed with the tables in it when the benchmark ends.
const tbl::test::TempDir& benchFolder() {
  static const tbl::test::TempDir folder;
  return folder;
}

const QString& tablePath() {
  static const QString path = [] {
    const std::string file = benchFolder().file("ObjectUp.tbl");
    if (!tbl::test::writeTable(
            file, kRecords, objectUp().recordSize,
            [](tbl::test::Record& r, int i) { r.i32(0, 100000 + i).i32(4, i % 97); })) {
      std::abort();
    }
    return QString::fromStdString(file);
  }();
  return path;
}

// A folder whose ObjectUp.tbl (1,000,000 records, every name a key of the
// 1,000,000-record HonorBase.tbl beside it) has a rules file with a ref to
// HonorBase, a unique name and a range; HonorBase's second box refers back,
// so the window also counts references. Every name differs: the unique
// check looks at every record.
const QString& ruledTablePath() {
  static const QString path = [] {
    static const tbl::test::TempDir folder;
    const std::string file = folder.file("ObjectUp.tbl");
    const bool written =
        tbl::test::writeTable(
            file, kRecords, objectUp().recordSize,
            [](tbl::test::Record& r, int i) { r.i32(0, 100000 + i).i32(4, i); }) &&
        tbl::test::writeTable(folder.file("HonorBase.tbl"), kRecords, 8,
                              [](tbl::test::Record& r, int i) { r.i32(0, i).i32(4, 100000 + i); });
    folder.write("tblrules.toml",
                 "[[ref]]\nfrom = \"ObjectUp.Edit2\"\nto = \"HonorBase.Edit1\"\n"
                 "[[unique]]\nbox = \"ObjectUp.Edit2\"\n"
                 "[[range]]\nbox = \"ObjectUp.Edit2\"\nmin = 0\nmax = 2000000\n"
                 "[[ref]]\nfrom = \"HonorBase.Edit2\"\nto = \"ObjectUp.Edit1\"\n");
    if (!written) std::abort();
    return QString::fromStdString(file);
  }();
  return path;
}

long residentBytes() {
  std::ifstream statm("/proc/self/statm");
  long pages = 0, resident = 0;
  statm >> pages >> resident;
  return resident * sysconf(_SC_PAGESIZE);
}

void SessionOpen(benchmark::State& state) {
  const std::string path = tablePath().toStdString();
  tbl::TableSession session(objectUp());
  for (auto _ : state) {
    session.open(path);
    if (session.count() != kRecords) state.SkipWithError("not opened");
    benchmark::DoNotOptimize(session.texts());
    state.PauseTiming();
    session.close();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kRecords);
}
BENCHMARK(SessionOpen)->Unit(benchmark::kMillisecond);

// Window created, shown, laid out and painted with record 0 in its boxes.
// Closing it is not timed, as the session's close is not timed above.
void timeWindowOpen(benchmark::State& state, const QString& path) {
  for (auto _ : state) {
    auto window = tblgui::createTableWindow(objectUp(), path);
    window->show();
    QApplication::processEvents();
    state.PauseTiming();
    if (window->findChild<QLineEdit*>("Edit1")->text() != "100000")
      state.SkipWithError("no record");
    window->reject();
    window.reset();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kRecords);
}

void WindowOpen(benchmark::State& state) {
  timeWindowOpen(state, tablePath());
}
BENCHMARK(WindowOpen)->Unit(benchmark::kMillisecond);

// The same with the rules file beside the table: the window shows its
// first record while the other table is read on a thread of its own.
void WindowOpenWithRules(benchmark::State& state) {
  timeWindowOpen(state, ruledTablePath());
}
BENCHMARK(WindowOpenWithRules)->Unit(benchmark::kMillisecond);

// Until the other table is read and the references counted: when the
// note beneath the list gets its line.
void WindowOpenUntilOthersRead(benchmark::State& state) {
  for (auto _ : state) {
    auto window = tblgui::createTableWindow(objectUp(), ruledTablePath());
    window->show();
    auto* note = window->findChild<QLabel*>("ListView1Note");
    while (!note || !note->text().contains(QStringLiteral("被其他表引用"))) {
      QApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
      note = window->findChild<QLabel*>("ListView1Note");
    }
    state.PauseTiming();
    window->reject();
    window.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(WindowOpenUntilOthersRead)->Unit(benchmark::kMillisecond);

// Selecting another record under those rules: the boxes filled, and the
// record held against every other (unique) and against HonorBase (ref).
void SelectWithRules(benchmark::State& state) {
  auto window = tblgui::createTableWindow(objectUp(), ruledTablePath());
  window->show();
  QApplication::processEvents();
  auto* list = window->findChild<QAbstractItemView*>("ListView1");
  int row = 0;
  for (auto _ : state) {
    row = (row + 7919) % kRecords;
    list->selectionModel()->setCurrentIndex(
        list->model()->index(row, 0),
        QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    QApplication::processEvents();
  }
  if (window->findChild<QLineEdit*>("Edit1")->text() != QString::number(100000 + row))
    state.SkipWithError("not selected");
  window->reject();
}
BENCHMARK(SelectWithRules)->Unit(benchmark::kMillisecond);

// The same window on a file without records: what a window costs anyway.
void WindowOpenEmpty(benchmark::State& state) {
  const QString empty = QString::fromStdString(benchFolder().write("empty_ObjectUp.tbl", ""));
  for (auto _ : state) {
    auto window = tblgui::createTableWindow(objectUp(), empty);
    window->show();
    QApplication::processEvents();
    state.PauseTiming();
    window->reject();
    window.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(WindowOpenEmpty)->Unit(benchmark::kMillisecond);

// Ctrl+F on the open window: a text that no record holds, so the search
// runs once through the whole list and round to where it began. The time
// per record compares with the open's above.
void FindThroughWholeList(benchmark::State& state) {
  auto window = tblgui::createTableWindow(objectUp(), tablePath());
  window->show();
  QApplication::processEvents();
  tblgui::FindBar* find = window->findBar();
  find->open();
  find->edit()->setText(QStringLiteral("98"));  // the names are 0 to 96
  for (auto _ : state) {
    find->findNext();
    QApplication::processEvents();
  }
  if (find->status() != QStringLiteral("未找到")) state.SkipWithError("found something");
  state.SetItemsProcessed(state.iterations() * kRecords);
  window->reject();
}
BENCHMARK(FindThroughWholeList)->Unit(benchmark::kMillisecond);

// The same search on the core's list alone.
void ListFindThroughWholeList(benchmark::State& state) {
  tbl::TableSession session(objectUp());
  session.open(tablePath().toStdString());
  for (auto _ : state) benchmark::DoNotOptimize(session.list().find("98", 0));
  state.SetItemsProcessed(state.iterations() * kRecords);
}
BENCHMARK(ListFindThroughWholeList)->Unit(benchmark::kMillisecond);

// Resident memory the open window adds, per record. The list here holds no
// texts (its second column is a number), so all of it counts.
void WindowMemory(benchmark::State& state) {
  for (auto _ : state) {
    malloc_trim(0);
    const long before = residentBytes();
    auto window = tblgui::createTableWindow(objectUp(), tablePath());
    window->show();
    QApplication::processEvents();
    const long after = residentBytes();
    state.counters["bytes_per_record"] = double(after - before) / kRecords;
    window->reject();
  }
}
BENCHMARK(WindowMemory)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  tablePath();
  ruledTablePath();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
