// What the write journal costs: Delete of the first record of a 296 MB
// NpcBase-sized table (journal, its fsync, the move, the table's fsync)
// beside copying the same tail with plain pread/pwrite, and Save and Add;
// each with the number of fsync calls per operation.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "bench_tables.h"
#include "catalogue.h"
#include "table_session.h"

namespace {

constexpr int kRecords = 40'000;  // 40,000 x 7404 bytes: 296 MB

const tbl::TableLayout& npcLayout() {
  return *tbl::findTable("NpcBase.tbl");
}

const std::string& npcBase() {
  static const std::string path =
      bench::writeBenchTable("bench-journal-NpcBase.tbl", npcLayout(), kRecords,
                             [](tbl::test::Record& r, int i) { r.i32(0, i).raw(4, "n"); });
  return path;
}

// Counts the fsync calls the session makes, on the table and beside it.
int syncs = 0;

class CountingFile final : public tbl::TableFile {
 public:
  explicit CountingFile(std::unique_ptr<tbl::TableFile> inner) : inner_(std::move(inner)) {}
  tbl::IoStatus length(std::int64_t& out) override { return inner_->length(out); }
  tbl::IoStatus readAt(std::int64_t o, void* d, std::size_t n) override {
    return inner_->readAt(o, d, n);
  }
  tbl::IoStatus writeAt(std::int64_t o, const void* d, std::size_t n) override {
    return inner_->writeAt(o, d, n);
  }
  tbl::IoStatus setEnd(std::int64_t length) override { return inner_->setEnd(length); }
  tbl::IoStatus sync() override {
    ++syncs;
    return inner_->sync();
  }

 private:
  std::unique_ptr<tbl::TableFile> inner_;
};

class CountingPlace final : public tbl::JournalPlace {
 public:
  explicit CountingPlace(std::unique_ptr<tbl::JournalPlace> inner) : inner_(std::move(inner)) {}
  tbl::IoStatus open(std::unique_ptr<tbl::TableFile>& out, bool& found) override {
    tbl::IoStatus s = inner_->open(out, found);
    if (out) out = std::make_unique<CountingFile>(std::move(out));
    return s;
  }
  tbl::IoStatus create(std::unique_ptr<tbl::TableFile>& out) override {
    tbl::IoStatus s = inner_->create(out);
    if (out) out = std::make_unique<CountingFile>(std::move(out));
    return s;
  }
  tbl::IoStatus remove() override { return inner_->remove(); }
  tbl::IoStatus syncFolder() override {
    ++syncs;
    return inner_->syncFolder();
  }

 private:
  std::unique_ptr<tbl::JournalPlace> inner_;
};

bool openCounted(tbl::TableSession& session, const std::string& path) {
  tbl::OpenResult opened = tbl::openTableFile(path, tbl::OpenMode::ReadWrite);
  if (!opened.file) return false;
  return session.open(std::make_unique<CountingFile>(std::move(opened.file)),
                      std::make_unique<CountingPlace>(tbl::journalPlaceFor(path)));
}

// A session on the big table with its fsync calls counted, and the texts
// of a blank record.
struct CountedSession {
  explicit CountedSession(benchmark::State& state) {
    if (!openCounted(session, npcBase())) state.SkipWithError("open failed");
  }
  tbl::TableSession session{npcLayout()};
  const std::vector<std::string> blank = std::vector<std::string>(npcLayout().editedRows().size());
};

// change, adding the fsync calls it makes to counted.
template <class Change>
auto counting(int& counted, Change change) {
  return [&counted, change] {
    syncs = 0;
    tbl::OpResult result = change();
    counted += syncs;
    return result;
  };
}

void reportSyncs(benchmark::State& state, int counted) {
  state.counters["fsyncs_per_op"] = static_cast<double>(counted) / state.iterations();
}

void tailCopy(benchmark::State& state, bool thenSync) {
  const std::size_t tail = bench::copyTailDown(state, npcBase(), npcLayout().recordSize, thenSync);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * tail));
}

// The figure Delete is held against: the tail copied, nothing made durable.
void BM_TailCopyPreadPwrite(benchmark::State& state) {
  tailCopy(state, false);
}
// For reference: the same copy made durable with one fsync.
void BM_TailCopyPreadPwriteFsync(benchmark::State& state) {
  tailCopy(state, true);
}

void BM_SessionDeleteFirst(benchmark::State& state) {
  CountedSession s(state);
  int counted = 0;
  bench::changeRounds(state, "delete failed",
                      counting(counted,
                               [&] {
                                 s.session.select(0);
                                 return s.session.remove();
                               }),
                      [&] { s.session.add(s.blank); });  // keep the file's size for the next round
  reportSyncs(state, counted);
}

void BM_SessionSave(benchmark::State& state) {
  CountedSession s(state);
  s.session.select(kRecords / 2);
  const auto texts = s.session.texts();
  syncs = 0;
  for (auto _ : state) {
    if (s.session.save(texts).outcome != tbl::Outcome::Done) state.SkipWithError("save failed");
  }
  reportSyncs(state, syncs);
}

void BM_SessionAdd(benchmark::State& state) {
  CountedSession s(state);
  int counted = 0;
  bench::changeRounds(state, "add failed",
                      counting(counted, [&] { return s.session.add(s.blank); }), [&] {
                        s.session.select(s.session.count() - 1);
                        s.session.remove();  // the last record: nothing moves
                      });
  reportSyncs(state, counted);
}

}  // namespace

BENCHMARK(BM_TailCopyPreadPwrite)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_TailCopyPreadPwriteFsync)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_SessionDeleteFirst)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_SessionSave)->Unit(benchmark::kMillisecond)->Iterations(50);
BENCHMARK(BM_SessionAdd)->Unit(benchmark::kMillisecond)->Iterations(50);
BENCHMARK_MAIN();
