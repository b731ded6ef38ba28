// What the core's benchmarks share: the folder their tables are written
// in, the plain copy a Delete is held against, and rounds of a change that
// are undone untimed.
#pragma once

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "layout.h"
#include "table_bytes.h"
#include "table_session.h"
#include "temp_dir.h"

namespace bench {

// A folder below TBL_BENCH_DIR when it is set (to measure on a disk of
// one's choosing), else below the system's temporary folder; removed with
// its tables when the benchmark ends.
inline const tbl::test::TempDir& benchFolder() {
  static const tbl::test::TempDir folder([] {
    const char* base = std::getenv("TBL_BENCH_DIR");
    return base ? std::string(base) : tbl::test::utf8Path(std::filesystem::temp_directory_path());
  }());
  return folder;
}

// A table of count records of layout's size in the benchmarks' folder,
// each filled by fill; its path.
inline std::string writeBenchTable(const std::string& name, const tbl::TableLayout& layout,
                                   int count,
                                   const std::function<void(tbl::test::Record&, int)>& fill) {
  std::string path = benchFolder().file(name);
  if (!tbl::test::writeTable(path, count, layout.recordSize, fill)) {
    throw std::runtime_error("cannot write " + path);
  }
  return path;
}

// Moves every record after the first down by one with plain pread/pwrite
// in 4 MiB pieces, once a round, and with one fsync after it when thenSync.
// Returns the bytes moved a round.
inline std::size_t copyTailDown(benchmark::State& state, const std::string& path,
                                std::size_t recordSize, bool thenSync) {
  int fd = ::open(path.c_str(), O_RDWR);
  const off_t size = ::lseek(fd, 0, SEEK_END);
  const std::size_t tail = static_cast<std::size_t>(size) - 4 - recordSize;
  std::vector<char> buffer(std::size_t{4} << 20);
  for (auto _ : state) {
    for (std::size_t done = 0; done < tail;) {
      std::size_t n = std::min(buffer.size(), tail - done);
      benchmark::DoNotOptimize(
          ::pread(fd, buffer.data(), n, static_cast<off_t>(4 + recordSize + done)));
      benchmark::DoNotOptimize(::pwrite(fd, buffer.data(), n, static_cast<off_t>(4 + done)));
      done += n;
    }
    if (thenSync) ::fsync(fd);
  }
  ::close(fd);
  return tail;
}

// Times change once a round, then undoes it untimed so that every round
// starts from the same table.
template <class Change, class Undo>
void changeRounds(benchmark::State& state, const char* failure, Change change, Undo undo) {
  for (auto _ : state) {
    if (change().outcome != tbl::Outcome::Done) state.SkipWithError(failure);
    state.PauseTiming();
    undo();
    state.ResumeTiming();
  }
}

}  // namespace bench
