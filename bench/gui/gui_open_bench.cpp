// Time from nothing to the first record shown, for a 1,000,000-record
// ObjectUp.tbl: the core session alone, then the whole editor window. A
// second run reports how much the window's memory grows per record; a third
// times a find that runs through the whole list.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <unistd.h>

#include <QApplication>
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
void WindowOpen(benchmark::State& state) {
  for (auto _ : state) {
    auto window = tblgui::createTableWindow(objectUp(), tablePath());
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
BENCHMARK(WindowOpen)->Unit(benchmark::kMillisecond);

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
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
