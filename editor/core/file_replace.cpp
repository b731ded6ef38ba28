#include "file_replace.h"

#include <filesystem>
#include <system_error>

#include "file_replace_platform.h"

namespace tbl {

ReplacementStart beginReplacement(const std::string& path, bool create) {
  // An existing target was opened as every writer opens a table: a journal
  // beside it has been rolled back.
  ReplacementStart start = startReplacement(path, create);
  if (!start.replacement || start.replacement->current()) return start;
  // A journal beside a missing target is a gone table's, and would be
  // rolled back into the new file.
  std::unique_ptr<TableFile> journal;
  bool found = false;
  IoStatus s = journalPlaceFor(path)->openToRead(journal, found);
  if (!s || found) {
    start.replacement.reset();
    start.failure = openFailed(OpenProblem::Other,
                               s ? OpenStep::StrayJournal : OpenStep::OpenJournal, path, s.error);
    start.failure.otherPath = journalPath(path);
  }
  return start;
}

bool openTarget(const std::string& path, int missingError, bool mayCreate, ReplacementStart& start,
                std::unique_ptr<TableFile>& current) {
  if (missingError != 0) {
    // The file may be created, its folder never: say which folder is missing
    // rather than what the temporary file beside the target could not be.
    const std::string name = fileNameOf(path);
    std::string folder = path.substr(0, path.size() - name.size());
    if (folder.size() > 1 && (folder.back() == '/' || folder.back() == '\\')) folder.pop_back();
    std::error_code ec;
    if (!folder.empty() && !std::filesystem::is_directory(nativePath(folder), ec)) {
      start.failure = openFailed(OpenProblem::Missing, OpenStep::MissingFolder, path);
      start.failure.otherPath = folder;
      return false;
    }
    if (mayCreate) return true;
    start.failure = openFailed(OpenProblem::Missing, OpenStep::OpenFile, path, missingError);
    return false;
  }
  OpenResult opened = openTableFile(path, OpenMode::ReadWrite);
  if (!opened.file) {
    start.failure = std::move(opened.failure);
    return false;
  }
  current = std::move(opened.file);
  return true;
}

}  // namespace tbl
