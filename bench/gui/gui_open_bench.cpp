// Time from nothing to the first record shown, for a 1,000,000-record
// ObjectUp.tbl: the core session alone, then the whole editor window. A
// second run reports how much the window's memory grows per record; a third
// times a find that runs through the whole list.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <unistd.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QtEndian>
#include <fstream>

#include "catalogue.h"
#include "find_bar.h"
#include "table_windows.h"

namespace {

constexpr int kRecords = 1'000'000;

const QString& tablePath() {
  static const QString path = [] {
    const QString file = QDir::temp().filePath("tbl_gui_bench_ObjectUp.tbl");
    QByteArray bytes(4 + kRecords * 8, '\0');
    qToLittleEndian<qint32>(kRecords, bytes.data());
    for (int i = 0; i < kRecords; ++i) {
      qToLittleEndian<qint32>(100000 + i, bytes.data() + 4 + i * 8);
      qToLittleEndian<qint32>(i % 97, bytes.data() + 8 + i * 8);
    }
    QFile out(file);
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size()) std::abort();
    return file;
  }();
  return path;
}

const tbl::TableLayout& objectUp() {
  return *tbl::findTable("ObjectUp.tbl");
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
  const QString empty = QDir::temp().filePath("tbl_gui_bench_empty_ObjectUp.tbl");
  QFile out(empty);
  if (!out.open(QIODevice::WriteOnly)) std::abort();
  out.close();
  for (auto _ : state) {
    auto window = tblgui::createTableWindow(objectUp(), empty);
    window->show();
    QApplication::processEvents();
    state.PauseTiming();
    window->reject();
    window.reset();
    state.ResumeTiming();
  }
  QFile::remove(empty);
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
  QFile::remove(tablePath());
  return 0;
}
