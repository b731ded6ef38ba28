#include "file_replace.h"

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

}  // namespace tbl
