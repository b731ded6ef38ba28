#include "file_replace.h"

#include "file_replace_platform.h"

namespace tbl {

ReplacementStart beginReplacement(const std::string& path, bool create) {
  ReplacementStart start = startReplacement(path, create);
  if (!start.replacement) return start;
  // Checked under the lock: a writer holding the file may have one for a while.
  std::unique_ptr<TableFile> journal;
  bool found = false;
  IoStatus s = journalPlaceFor(path)->open(journal, found);
  if (!s || found) {
    start.replacement.reset();
    start.error = journalPath(path) + ": " +
                  (s ? "an unfinished change of the table; open the table for writing first, "
                       "which rolls it back"
                     : errorText(s.error));
  }
  return start;
}

bool openTarget(const std::string& path, int missingError, bool mayCreate, ReplacementStart& start,
                std::unique_ptr<TableFile>& current) {
  if (missingError != 0) {
    if (mayCreate) return true;
    start.missing = true;
    start.error = path + ": " + errorText(missingError);
    return false;
  }
  OpenResult opened = openTableFile(path, OpenMode::ReadWrite);
  if (!opened.file) {
    start.error = std::move(opened.error);
    start.heldByWriter = opened.heldByWriter;
    return false;
  }
  current = std::move(opened.file);
  return true;
}

}  // namespace tbl
