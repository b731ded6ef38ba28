// Session open against one plain read() of the same file, and Delete of the
// first record against copying the same bytes with pread/pwrite.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "catalogue.h"
#include "field_codec.h"
#include "table_session.h"

namespace {

std::string benchDir() {
  const char* dir = std::getenv("TBL_BENCH_DIR");
  return dir ? dir : "/tmp";
}

// A file of n records, each with its key and a short Chinese name or value.
std::string makeTable(const char* table, int n) {
  const tbl::TableLayout& layout = *tbl::findTable(table);
  std::string path = benchDir() + "/bench-" + std::to_string(n) + "-" + table;
  std::vector<std::uint8_t> bytes(4 + static_cast<std::size_t>(n) * layout.recordSize);
  tbl::storeInt32(bytes.data(), n);
  const std::string name = "\xC7\xE0\xCD\xAD\xBD\xA3";  // a short name in code page 936
  for (int i = 0; i < n; ++i) {
    std::uint8_t* r = bytes.data() + 4 + static_cast<std::size_t>(i) * layout.recordSize;
    tbl::storeInt32(r, i);
    if (layout.listField().kind == tbl::FieldKind::Text) {
      std::copy(name.begin(), name.end(), r + layout.listField().offset);
    } else {
      tbl::storeInt32(r + 4, -i);
    }
  }
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
  return path;
}

const std::string& objectUp() {
  static const std::string path = makeTable("ObjectUp.tbl", 1'000'000);
  return path;
}
const std::string& npcBase() {
  static const std::string path = makeTable("NpcBase.tbl", 20'000);
  return path;
}

void plainRead(benchmark::State& state, const std::string& path) {
  for (auto _ : state) {
    int fd = ::open(path.c_str(), O_RDONLY);
    off_t size = ::lseek(fd, 0, SEEK_END);
    std::vector<char> buffer(static_cast<std::size_t>(size));
    benchmark::DoNotOptimize(::pread(fd, buffer.data(), buffer.size(), 0));
    ::close(fd);
  }
}

void sessionOpen(benchmark::State& state, const char* table, const std::string& path) {
  const tbl::TableLayout& layout = *tbl::findTable(table);
  for (auto _ : state) {
    tbl::TableSession session(layout);
    if (!session.open(path)) state.SkipWithError("open failed");
    benchmark::DoNotOptimize(session.count());
  }
}

void BM_PlainRead_ObjectUp1M(benchmark::State& s) {
  plainRead(s, objectUp());
}
void BM_SessionOpen_ObjectUp1M(benchmark::State& s) {
  sessionOpen(s, "ObjectUp.tbl", objectUp());
}
void BM_PlainRead_NpcBase20k(benchmark::State& s) {
  plainRead(s, npcBase());
}
void BM_SessionOpen_NpcBase20k(benchmark::State& s) {
  sessionOpen(s, "NpcBase.tbl", npcBase());
}

// Moving all records after the first down by one record, by hand.
void BM_PreadPwriteCopy_NpcBase20k(benchmark::State& state) {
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
  }
  ::close(fd);
}

void BM_SessionDeleteFirst_NpcBase20k(benchmark::State& state) {
  const tbl::TableLayout& layout = *tbl::findTable("NpcBase.tbl");
  tbl::TableSession session(layout);
  if (!session.open(npcBase())) state.SkipWithError("open failed");
  const std::vector<std::string> texts(layout.editedRows().size());
  for (auto _ : state) {
    session.select(0);
    if (session.remove().outcome != tbl::Outcome::Done) state.SkipWithError("delete failed");
    state.PauseTiming();
    session.add(texts);  // keep the file's size for the next round
    state.ResumeTiming();
  }
}

// Resident memory a session's list costs per record.
long residentBytes() {
  long pages = 0, resident = 0;
  std::FILE* f = std::fopen("/proc/self/statm", "r");
  if (f && std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
  if (f) std::fclose(f);
  return resident * ::sysconf(_SC_PAGESIZE);
}

void BM_SessionMemory_ObjectUp1M(benchmark::State& state) {
  const tbl::TableLayout& layout = *tbl::findTable("ObjectUp.tbl");
  for (auto _ : state) {
    long before = residentBytes();
    tbl::TableSession session(layout);
    session.open(objectUp());
    long after = residentBytes();
    state.counters["bytes_per_record"] =
        static_cast<double>(after - before) / static_cast<double>(session.count());
    state.counters["list_bytes_per_record"] =
        static_cast<double>(session.list().bytesUsed()) / static_cast<double>(session.count());
  }
}

}  // namespace

BENCHMARK(BM_PlainRead_ObjectUp1M)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SessionOpen_ObjectUp1M)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainRead_NpcBase20k)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SessionOpen_NpcBase20k)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PreadPwriteCopy_NpcBase20k)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SessionDeleteFirst_NpcBase20k)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SessionMemory_ObjectUp1M)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
