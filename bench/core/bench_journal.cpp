// What the write journal costs: Delete of the first record of a 296 MB
// NpcBase-sized table (journal, its fsync, the move, the table's fsync)
// beside copying the same tail with plain pread/pwrite, and Save and Add;
// each with the number of fsync calls per operation.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include "catalogue.h"
#include "field_codec.h"
#include "table_session.h"

namespace {

constexpr int kRecords = 40'000;  // 40,000 x 7404 bytes: 296 MB

std::string benchDir() {
  const char* dir = std::getenv("TBL_BENCH_DIR");
  return dir ? dir : "/tmp";
}

const std::string& npcBase() {
  static const std::string path = [] {
    const tbl::TableLayout& layout = *tbl::findTable("NpcBase.tbl");
    std::string p = benchDir() + "/bench-journal-NpcBase.tbl";
    std::vector<std::uint8_t> bytes(4 + static_cast<std::size_t>(kRecords) * layout.recordSize);
    tbl::storeInt32(bytes.data(), kRecords);
    for (int i = 0; i < kRecords; ++i) {
      std::uint8_t* r = bytes.data() + 4 + static_cast<std::size_t>(i) * layout.recordSize;
      tbl::storeInt32(r, i);
      r[4] = 'n';
    }
    std::ofstream(p, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    return p;
  }();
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

void tailCopy(benchmark::State& state, bool thenSync) {
  const std::size_t r = 7404;
  int fd = ::open(npcBase().c_str(), O_RDWR);
  const off_t size = ::lseek(fd, 0, SEEK_END);
  const std::size_t tail = static_cast<std::size_t>(size) - 4 - r;
  std::vector<char> buffer(std::size_t{4} << 20);
  for (auto _ : state) {
    for (std::size_t done = 0; done < tail;) {
      std::size_t n = std::min(buffer.size(), tail - done);
      benchmark::DoNotOptimize(::pread(fd, buffer.data(), n, static_cast<off_t>(4 + r + done)));
      benchmark::DoNotOptimize(::pwrite(fd, buffer.data(), n, static_cast<off_t>(4 + done)));
      done += n;
    }
    if (thenSync) ::fsync(fd);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * tail));
  ::close(fd);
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
  const tbl::TableLayout& layout = *tbl::findTable("NpcBase.tbl");
  tbl::TableSession session(layout);
  if (!openCounted(session, npcBase())) state.SkipWithError("open failed");
  const std::vector<std::string> texts(layout.editedRows().size());
  int counted = 0;
  for (auto _ : state) {
    session.select(0);
    syncs = 0;
    if (session.remove().outcome != tbl::Outcome::Done) state.SkipWithError("delete failed");
    counted += syncs;
    state.PauseTiming();
    session.add(texts);  // keep the file's size for the next round
    state.ResumeTiming();
  }
  state.counters["fsyncs_per_op"] = static_cast<double>(counted) / state.iterations();
}

void BM_SessionSave(benchmark::State& state) {
  const tbl::TableLayout& layout = *tbl::findTable("NpcBase.tbl");
  tbl::TableSession session(layout);
  if (!openCounted(session, npcBase())) state.SkipWithError("open failed");
  session.select(kRecords / 2);
  const auto texts = session.texts();
  syncs = 0;
  for (auto _ : state) {
    if (session.save(texts).outcome != tbl::Outcome::Done) state.SkipWithError("save failed");
  }
  state.counters["fsyncs_per_op"] = static_cast<double>(syncs) / state.iterations();
}

void BM_SessionAdd(benchmark::State& state) {
  const tbl::TableLayout& layout = *tbl::findTable("NpcBase.tbl");
  tbl::TableSession session(layout);
  if (!openCounted(session, npcBase())) state.SkipWithError("open failed");
  const std::vector<std::string> texts(layout.editedRows().size());
  int counted = 0;
  for (auto _ : state) {
    syncs = 0;
    if (session.add(texts).outcome != tbl::Outcome::Done) state.SkipWithError("add failed");
    counted += syncs;
    state.PauseTiming();
    session.select(session.count() - 1);
    session.remove();  // the last record: nothing moves
    state.ResumeTiming();
  }
  state.counters["fsyncs_per_op"] = static_cast<double>(counted) / state.iterations();
}

}  // namespace

BENCHMARK(BM_TailCopyPreadPwrite)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_TailCopyPreadPwriteFsync)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_SessionDeleteFirst)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_SessionSave)->Unit(benchmark::kMillisecond)->Iterations(50);
BENCHMARK(BM_SessionAdd)->Unit(benchmark::kMillisecond)->Iterations(50);
BENCHMARK_MAIN();
