#include "table_read.h"

#include <algorithm>

#include "table_file.h"

namespace tbl {
namespace {

std::optional<TableImage> readOpened(TableFile& file, const std::string& path,
                                     const TableLayout& layout, OpenFailure& failure) {
  auto failed = [&](IoStatus s) {
    failure = openFailed(OpenProblem::Unreadable, OpenStep::ReadWhole, path, s.error);
    return std::nullopt;
  };
  std::int64_t length = 0;
  if (IoStatus s = file.length(length); !s) return failed(s);
  const auto size = static_cast<std::size_t>(length);
  auto data = std::make_unique_for_overwrite<std::uint8_t[]>(size);  // filled by the read
  if (IoStatus s = file.readAt(0, data.get(), size); !s) return failed(s);
  return TableImage(layout, std::move(data), size);
}

}  // namespace

std::optional<TableImage> readWholeTable(const std::string& path, const TableLayout& layout,
                                         OpenFailure& failure) {
  OpenResult opened = openTableFile(path, OpenMode::ReadOnly);
  if (!opened.file) {
    failure = std::move(opened.failure);
    return std::nullopt;
  }
  return readOpened(*opened.file, path, layout, failure);
}

std::optional<std::vector<TableImage>> readWholeTables(const std::vector<TableAt>& tables,
                                                       OpenFailure& failure) {
  // Each open holds its file's readers' lock until the file is closed. The
  // locks are taken in the order of the paths, whatever order they come in:
  // the tables of one folder by name.
  std::vector<std::size_t> order(tables.size());
  for (std::size_t k = 0; k < order.size(); ++k) order[k] = k;
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return tables[a].path < tables[b].path; });
  std::vector<std::unique_ptr<TableFile>> held(tables.size());
  for (std::size_t k : order) {
    OpenResult opened = openTableFile(tables[k].path, OpenMode::ReadOnly);
    if (!opened.file) {
      failure = std::move(opened.failure);
      return std::nullopt;
    }
    held[k] = std::move(opened.file);
  }
  std::vector<TableImage> images;
  images.reserve(tables.size());
  for (std::size_t k = 0; k < tables.size(); ++k) {
    std::optional<TableImage> image =
        readOpened(*held[k], tables[k].path, *tables[k].layout, failure);
    if (!image) return std::nullopt;
    images.push_back(std::move(*image));
  }
  return images;
}

}  // namespace tbl
