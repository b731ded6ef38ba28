#include "table_folder.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

#include "catalogue.h"
#include "table_file.h"

namespace tbl::rules {
namespace {

std::string describe(const TableLayout& layout) {
  const LoadedLayout* loaded = loadedLayoutOf(layout);
  return (loaded ? nameToUse(*loaded) : std::string(layout.fileName)) + " (" +
         std::to_string(layout.recordSize) + "-byte records)";
}

// The rules read each table of a folder with the one layout of its name
// they are written against (the folder's own before the shipped one). A
// file whose length that layout does not fit, where another layout of its
// name fits it alone, is a table of the other layout: read with this one,
// its records would be cut in the wrong places, and rekey would write
// there. Said rather than read.
std::string misfitLayout(const std::string& name, const std::string& path,
                         const TableLayout& layout) {
  const std::optional<std::int64_t> length = regularFileSize(path);
  if (!length) return {};  // reading it says what it is
  const LayoutChoice choice = chooseLayout(name, length);
  if (!choice.chosen || choice.chosen == &layout || choice.fitting.size() != 1) return {};
  return path + ": its length fits the layout " + describe(*choice.chosen) + ", not " +
         describe(layout) + ", which the rules across the folder's tables read " + name +
         " with; migrate it (tblcli migrate) or keep one layout of " + name + " in the folder";
}

}  // namespace

std::optional<std::vector<FolderFile>> tableFilesIn(const std::string& folder, std::string& error) {
  std::vector<FolderFile> files;
  if (const std::string faults = folderLayoutFaults(folder + "/"); !faults.empty()) {
    error = faults;
    return std::nullopt;
  }
  std::error_code ec;
  std::filesystem::directory_iterator it(nativePath(folder), ec), end;
  for (; !ec && it != end; it.increment(ec)) {
    // Whatever its name names a table is listed, a folder, a FIFO or a
    // link that leads nowhere too: reading it then says why it cannot be
    // read, where leaving it out would take it for missing.
    const std::u8string name8 = it->path().filename().u8string();
    const std::string name(name8.begin(), name8.end());
    const TableLayout* layout = findTable(name);
    if (!layout) continue;
    std::string path = folder;
    path += '/';
    path += name;
    if (std::string misfit = misfitLayout(name, path, *layout); !misfit.empty()) {
      error = misfit;
      return std::nullopt;
    }
    files.push_back({name, std::move(path), layout});
  }
  if (ec) {
    error = "cannot open " + folder + ": " + ec.message();
    return std::nullopt;
  }
  std::sort(files.begin(), files.end(),
            [](const FolderFile& a, const FolderFile& b) { return a.name < b.name; });
  return files;
}

}  // namespace tbl::rules
