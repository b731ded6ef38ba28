// The platforms' part of opening a table file, behind openTableFile.
#pragma once

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "table_file.h"

namespace tbl {

// Opens the file itself: ReadWrite takes the writer's hold, ReadOnly no lock.
OpenResult openPlatformFile(const std::string& path, OpenMode mode);

// The folder a path names its file in ("." for a bare name).
std::string folderOf(const std::string& path);

// The temporary files of whole-file writes of the file at realPath are
// realPath + this + a number.
inline constexpr const char* kTemporaryMark = ".new-";

// Whether name (a file name in the table's folder) is one of the temporary
// files of the table named tableName.
inline bool isTemporaryOf(const std::string& name, const std::string& tableName) {
  const std::string prefix = tableName + kTemporaryMark;
  if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0) return false;
  return std::all_of(name.begin() + static_cast<std::ptrdiff_t>(prefix.size()), name.end(),
                     [](char c) { return c >= '0' && c <= '9'; });
}

// Whether name is a journal's or a super-journal's (both end so).
inline bool isJournalName(const std::string& name) {
  constexpr std::string_view kEnd = "-journal";
  return name.size() > kEnd.size() && name.ends_with(kEnd);
}

// Removes the temporary files beside the file at realPath whose writer is
// gone: a writer holds its temporary file locked until it is renamed. Called
// with the table held for writing; what cannot be removed stays. Returns
// the names of the journals and super-journals in the folder, which the
// same pass finds.
std::vector<std::string> removeLeftoverTemporaries(const std::string& realPath);

}  // namespace tbl
