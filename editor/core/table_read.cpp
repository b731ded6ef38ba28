#include "table_read.h"

#include <algorithm>

#include "table_file.h"

namespace tbl {
namespace {

std::optional<WholeTable> readOpened(TableFile& file, const std::string& path,
                                     OpenFailure& failure) {
  auto failed = [&](IoStatus s) {
    failure = openFailed(OpenProblem::Unreadable, OpenStep::ReadWhole, path, s.error);
    return std::nullopt;
  };
  std::int64_t length = 0;
  if (IoStatus s = file.length(length); !s) return failed(s);
  const auto size = static_cast<std::size_t>(length);
  WholeTable table;
  table.data = std::make_unique_for_overwrite<std::uint8_t[]>(size);  // filled by the read
  table.bytes = {table.data.get(), size};
  if (IoStatus s = file.readAt(0, table.data.get(), size); !s) return failed(s);
  return table;
}

}  // namespace

std::optional<WholeTable> readWholeTable(const std::string& path, OpenFailure& failure) {
  OpenResult opened = openTableFile(path, OpenMode::ReadOnly);
  if (!opened.file) {
    failure = std::move(opened.failure);
    return std::nullopt;
  }
  return readOpened(*opened.file, path, failure);
}

std::optional<std::vector<WholeTable>> readWholeTables(const std::vector<std::string>& paths,
                                                       OpenFailure& failure) {
  // Each open holds its file's readers' lock until the file is closed. The
  // locks are taken in the order of the paths, whatever order they come in:
  // the tables of one folder by name.
  std::vector<std::size_t> order(paths.size());
  for (std::size_t k = 0; k < order.size(); ++k) order[k] = k;
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return paths[a] < paths[b]; });
  std::vector<std::unique_ptr<TableFile>> held(paths.size());
  for (std::size_t k : order) {
    OpenResult opened = openTableFile(paths[k], OpenMode::ReadOnly);
    if (!opened.file) {
      failure = std::move(opened.failure);
      return std::nullopt;
    }
    held[k] = std::move(opened.file);
  }
  std::vector<WholeTable> tables;
  tables.reserve(paths.size());
  for (std::size_t k = 0; k < paths.size(); ++k) {
    std::optional<WholeTable> table = readOpened(*held[k], paths[k], failure);
    if (!table) return std::nullopt;
    tables.push_back(std::move(*table));
  }
  return tables;
}

}  // namespace tbl
