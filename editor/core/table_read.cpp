#include "table_read.h"

#include "table_file.h"

namespace tbl {

std::optional<WholeTable> readWholeTable(const std::string& path, OpenFailure& failure) {
  OpenResult opened = openTableFile(path, OpenMode::ReadOnly);
  if (!opened.file) {
    failure = std::move(opened.failure);
    return std::nullopt;
  }
  auto failed = [&](IoStatus s) {
    failure = openFailed(OpenProblem::Unreadable, OpenStep::ReadWhole, path, s.error);
    return std::nullopt;
  };
  std::int64_t length = 0;
  if (IoStatus s = opened.file->length(length); !s) return failed(s);
  const auto size = static_cast<std::size_t>(length);
  WholeTable table;
  table.data = std::make_unique_for_overwrite<std::uint8_t[]>(size);  // filled by the read
  table.bytes = {table.data.get(), size};
  if (IoStatus s = opened.file->readAt(0, table.data.get(), size); !s) return failed(s);
  return table;
}

}  // namespace tbl
