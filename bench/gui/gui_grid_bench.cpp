// The grid over a 1,000,000-record UpgradeObjectBase.tbl (116 bytes, a name
// and fourteen integers): opening it, jumping through it a page at a time,
// sorting and filtering by an integer and by a text, and a change of
// 10,000 cells, against what they are held to: tblcli export of the same
// file (the whole file read and written out once), and one Save.
#include <benchmark/benchmark.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QScrollBar>
#include <QSortFilterProxyModel>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <sstream>

#include "catalogue.h"
#include "cell_changes.h"
#include "grid_model.h"
#include "grid_view.h"
#include "grid_window.h"
#include "table_bytes.h"
#include "table_windows.h"
#include "tblcli_app.h"
#include "temp_dir.h"

namespace {

constexpr int kRecords = 1'000'000;
constexpr std::size_t kName = 2;   // the name's column
constexpr std::size_t kLevel = 3;  // an integer column, at offset 72

const tbl::TableLayout& upgrade() {
  return *tbl::findTable("UpgradeObjectBase.tbl");
}

// Below TBL_BENCH_DIR when it is set (to measure on a disk of one's
// choosing), else below the system's temporary folder.
const tbl::test::TempDir& benchFolder() {
  static const tbl::test::TempDir folder([] {
    const char* base = std::getenv("TBL_BENCH_DIR");
    return base ? std::string(base) : tbl::test::utf8Path(std::filesystem::temp_directory_path());
  }());
  return folder;
}

// Names "装备" and a number, levels spread over 0 to 99,999.
const std::string& tablePath() {
  static const std::string path = [] {
    const std::string file = benchFolder().file("UpgradeObjectBase.tbl");
    const bool written = tbl::test::writeTable(
        file, kRecords, upgrade().recordSize, [](tbl::test::Record& r, int i) {
          const std::string name = "\xD7\xB0\xB1\xB8" + std::to_string(i % 100'000);
          r.i32(0, 100000 + i)
              .i32(4, i % 50)
              .raw(8, name)
              .i32(72, static_cast<int>(std::int64_t{i} * 7919 % 100'000));
          for (int k = 76; k < 116; k += 4) r.i32(static_cast<std::size_t>(k), k + i % 7);
        });
    if (!written) std::abort();
    return file;
  }();
  return path;
}

// The editor window on the table, its grid not yet open.
std::unique_ptr<tblgui::TableWindow> openWindow() {
  auto window = tblgui::createTableWindow(upgrade(), QString::fromStdString(tablePath()));
  window->show();
  QApplication::processEvents();
  return window;
}

tblgui::GridWindow* openGrid(tblgui::TableWindow& window) {
  window.openGrid();
  QApplication::processEvents();
  return window.grid();
}

// The export tblcli makes of the table: the time the grid's reads of the
// whole file are held to.
void TblcliExport(benchmark::State& state) {
  const std::string out = benchFolder().file("export.csv");
  for (auto _ : state) {
    std::ostringstream sink, err;
    if (tbl::cli::run({"export", tablePath(), "-o", out}, sink, err) != 0)
      state.SkipWithError(err.str().c_str());
  }
  state.SetItemsProcessed(state.iterations() * kRecords);
}
BENCHMARK(TblcliExport)->Unit(benchmark::kMillisecond);

// Ctrl+G until the grid is painted.
void GridOpen(benchmark::State& state) {
  auto window = openWindow();
  for (auto _ : state) {
    tblgui::GridWindow* grid = openGrid(*window);
    grid->view()->viewport()->repaint();
    state.PauseTiming();
    if (grid->model()->rowCount() != kRecords) {
      state.SkipWithError("rows missing");
      break;
    }
    delete grid;
    state.ResumeTiming();
  }
}
BENCHMARK(GridOpen)->Unit(benchmark::kMillisecond);

// A jump to anywhere and the page painted: each a fresh piece of the file.
void GridScrollPage(benchmark::State& state) {
  auto window = openWindow();
  tblgui::GridWindow* grid = openGrid(*window);
  QScrollBar* bar = grid->view()->verticalScrollBar();
  std::mt19937 random(7);
  for (auto _ : state) {
    bar->setValue(static_cast<int>(random() % static_cast<unsigned>(bar->maximum())));
    grid->view()->viewport()->repaint();
  }
}
BENCHMARK(GridScrollPage)->Unit(benchmark::kMillisecond);

// A table like it with rules that hold each record against every other (a
// unique name, a unique level) and a range: every row painted is checked.
const std::string& ruledTablePath() {
  static const std::string path = [] {
    static const tbl::test::TempDir folder;
    const std::string file = folder.file("UpgradeObjectBase.tbl");
    // Every name and level differs: each check runs through every record.
    const bool written = tbl::test::writeTable(
        file, kRecords, upgrade().recordSize, [](tbl::test::Record& r, int i) {
          r.i32(0, 100000 + i).raw(8, "\xD7\xB0\xB1\xB8" + std::to_string(i)).i32(72, i % 50'000);
        });
    if (!written) std::abort();
    folder.write("tblrules.toml",
                 "[[unique]]\nbox = \"UpgradeObjectBase.Edit3\"\n"
                 "[[unique]]\nbox = \"UpgradeObjectBase.Edit4\"\n"
                 "[[range]]\nbox = \"UpgradeObjectBase.Edit4\"\nmin = 0\nmax = 50000\n");
    return file;
  }();
  return path;
}

void GridScrollPageWithRules(benchmark::State& state) {
  auto window = tblgui::createTableWindow(upgrade(), QString::fromStdString(ruledTablePath()));
  window->show();
  QApplication::processEvents();
  tblgui::GridWindow* grid = openGrid(*window);
  QScrollBar* bar = grid->view()->verticalScrollBar();
  std::mt19937 random(7);
  for (auto _ : state) {
    bar->setValue(static_cast<int>(random() % static_cast<unsigned>(bar->maximum())));
    grid->view()->viewport()->repaint();
  }
}
BENCHMARK(GridScrollPageWithRules)->Unit(benchmark::kMillisecond);

// Sorted by a column read afresh from the file each time, as a first sort
// by it is.
void sortBy(benchmark::State& state, int column) {
  auto window = openWindow();
  tblgui::GridModel* model = openGrid(*window)->model();
  for (auto _ : state) {
    model->sort(column, Qt::AscendingOrder);
    state.PauseTiming();
    model->sort(-1);
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kRecords);
}

void GridSortInteger(benchmark::State& state) {
  sortBy(state, kLevel);
}
BENCHMARK(GridSortInteger)->Unit(benchmark::kMillisecond);

void GridSortText(benchmark::State& state) {
  sortBy(state, kName);
}
BENCHMARK(GridSortText)->Unit(benchmark::kMillisecond);

void filterBy(benchmark::State& state, int column, const QString& text, int rows) {
  auto window = openWindow();
  tblgui::GridModel* model = openGrid(*window)->model();
  for (auto _ : state) {
    model->setFilter(column, text);
    state.PauseTiming();
    if (model->rowCount() != rows) {
      state.SkipWithError("wrong rows");
      break;
    }
    model->setFilter(column, QString());
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kRecords);
}

void GridFilterRange(benchmark::State& state) {
  filterBy(state, kLevel, QStringLiteral("1000..1999"), 10'000);
}
BENCHMARK(GridFilterRange)->Unit(benchmark::kMillisecond);

void GridFilterText(benchmark::State& state) {
  filterBy(state, kName, QStringLiteral("备9999"), 110);
}
BENCHMARK(GridFilterText)->Unit(benchmark::kMillisecond);

// What the grid's own order replaces: Qt's QSortFilterProxyModel over the
// same model, which asks the model for each value it compares or filters.
void ProxyFilterText(benchmark::State& state) {
  auto window = openWindow();
  tblgui::GridModel* model = openGrid(*window)->model();
  for (auto _ : state) {
    QSortFilterProxyModel proxy;
    proxy.setSourceModel(model);
    proxy.setFilterKeyColumn(static_cast<int>(kName));
    proxy.setFilterFixedString(QStringLiteral("备9999"));
    if (proxy.rowCount() != 110) state.SkipWithError("wrong rows");
  }
  state.SetItemsProcessed(state.iterations() * kRecords);
}
BENCHMARK(ProxyFilterText)->Unit(benchmark::kMillisecond)->Iterations(1);

void ProxySortInteger(benchmark::State& state) {
  auto window = openWindow();
  tblgui::GridModel* model = openGrid(*window)->model();
  for (auto _ : state) {
    QSortFilterProxyModel proxy;
    proxy.setSourceModel(model);
    proxy.setSortRole(Qt::EditRole);
    proxy.sort(static_cast<int>(kLevel));
    benchmark::DoNotOptimize(proxy.index(0, 0));
  }
  state.SetItemsProcessed(state.iterations() * kRecords);
}
BENCHMARK(ProxySortInteger)->Unit(benchmark::kMillisecond)->Iterations(1);

// 10,000 cells of one column, +1 each, in one change: in 10,000 records
// next to each other (a block of rows in file order), or one record in a
// hundred (rows sorted or filtered).
void batch(benchmark::State& state, std::size_t apart) {
  auto window = openWindow();
  tblgui::GridModel* model = openGrid(*window)->model();
  std::vector<tbl::Cell> cells;
  for (std::size_t k = 0; k < 10'000; ++k) cells.push_back({k * apart, kLevel});
  const tbl::CellOperation plusOne = *tbl::parseCellOperation("+1");
  for (auto _ : state) {
    const tbl::CellsResult r = model->change(
        [&](tbl::TableSession& session) { return tbl::applyToCells(session, cells, plusOne); });
    if (r.result.outcome != tbl::Outcome::Done) state.SkipWithError("not written");
  }
  state.SetItemsProcessed(state.iterations() * 10'000);
}

void Batch10000CellsTogether(benchmark::State& state) {
  batch(state, 1);
}
BENCHMARK(Batch10000CellsTogether)->Unit(benchmark::kMillisecond);

void Batch10000CellsApart(benchmark::State& state) {
  batch(state, 100);
}
BENCHMARK(Batch10000CellsApart)->Unit(benchmark::kMillisecond);

// Every cell of a column at once (a whole column selected): a million
// records in one change, and its undo remembered.
void BatchWholeColumn(benchmark::State& state) {
  auto window = openWindow();
  tblgui::GridModel* model = openGrid(*window)->model();
  std::vector<tbl::Cell> cells;
  for (std::size_t k = 0; k < kRecords; ++k) cells.push_back({k, kLevel});
  const tbl::CellOperation plusOne = *tbl::parseCellOperation("+1");
  for (auto _ : state) {
    const tbl::CellsResult r = model->change(
        [&](tbl::TableSession& session) { return tbl::applyToCells(session, cells, plusOne); });
    if (r.result.outcome != tbl::Outcome::Done) state.SkipWithError("not written");
  }
  state.SetItemsProcessed(state.iterations() * kRecords);
}
BENCHMARK(BatchWholeColumn)->Unit(benchmark::kMillisecond)->Iterations(2);

// One Save of the form, on the same file.
void OneSave(benchmark::State& state) {
  tbl::TableSession session(upgrade());
  session.open(tablePath());
  session.select(std::size_t{500'000});
  std::vector<std::string> texts = session.texts();
  int n = 0;
  for (auto _ : state) {
    texts[1] = std::to_string(++n % 50);
    if (session.save(texts).outcome != tbl::Outcome::Done) state.SkipWithError("not saved");
  }
}
BENCHMARK(OneSave)->Unit(benchmark::kMillisecond);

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
