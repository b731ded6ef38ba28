// Files kept in memory, for sessions opened on a file that has no folder of
// its own (tests, fuzzing): failures are rolled back, kills are not survived.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "table_file.h"

namespace tbl {

// A file over a byte vector that it does not own.
class BufferFile final : public TableFile {
 public:
  explicit BufferFile(std::vector<std::uint8_t>* bytes) : bytes_(bytes) {}
  IoStatus length(std::int64_t& out) override;
  IoStatus readAt(std::int64_t offset, void* data, std::size_t size) override;
  IoStatus writeAt(std::int64_t offset, const void* data, std::size_t size) override;
  IoStatus setEnd(std::int64_t length) override;
  IoStatus sync() override { return {}; }

 private:
  std::vector<std::uint8_t>* bytes_;
};

// A journal place holding its one journal in memory.
class MemoryJournalPlace final : public JournalPlace {
 public:
  IoStatus open(std::unique_ptr<TableFile>& out, bool& found) override;
  IoStatus create(std::unique_ptr<TableFile>& out) override;
  IoStatus remove() override;
  IoStatus syncFolder() override { return {}; }

 private:
  std::vector<std::uint8_t> bytes_;
  bool exists_ = false;
};

}  // namespace tbl
