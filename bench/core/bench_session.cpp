// Session open against one plain read() of the same file, and Delete of the
// first record against copying the same bytes with pread/pwrite.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <malloc.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "bench_tables.h"
#include "catalogue.h"
#include "table_session.h"

namespace {

// A file of n records, each with its key and a short Chinese name or value.
std::string makeTable(const char* table, int n) {
  const tbl::TableLayout& layout = *tbl::findTable(table);
  const std::string name = "\xC7\xE0\xCD\xAD\xBD\xA3";  // a short name in code page 936
  const bool textList = !tbl::isInteger(layout.listField().kind);
  return bench::writeBenchTable("bench-" + std::to_string(n) + "-" + table, layout, n,
                                [&](tbl::test::Record& r, int i) {
                                  r.i32(0, i);
                                  if (textList) {
                                    r.raw(layout.listField().offset, name);
                                  } else {
                                    r.i32(4, -i);
                                  }
                                });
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
  bench::copyTailDown(state, npcBase(), tbl::findTable("NpcBase.tbl")->recordSize, false);
}

void BM_SessionDeleteFirst_NpcBase20k(benchmark::State& state) {
  const tbl::TableLayout& layout = *tbl::findTable("NpcBase.tbl");
  tbl::TableSession session(layout);
  if (!session.open(npcBase())) state.SkipWithError("open failed");
  const std::vector<std::string> texts(layout.editedRows().size());
  bench::changeRounds(
      state, "delete failed",
      [&] {
        session.select(0);
        return session.remove();
      },
      [&] { session.add(texts); });  // keep the file's size for the next round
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
    malloc_trim(0);  // what the benchmarks before this one freed counts for nothing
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
