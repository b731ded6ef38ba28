#include "table_folder.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "catalogue.h"
#include "table_file.h"

namespace tbl::rules {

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
