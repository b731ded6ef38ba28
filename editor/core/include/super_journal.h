// One change of several tables that lands whole or not at all, after
// SQLite's commit across attached databases.
//
// Every table to change is held for writing. Each gets its own rollback
// journal, which also names a super-journal; each journal is synced. The
// super-journal, listing the journals, is then written and synced with its
// folder. The tables are changed and synced. Removing the super-journal (and
// syncing the folder) is the commit point; the journals go after it. Whoever
// opens one of the tables and finds a journal that names a super-journal
// rolls back only while that super-journal is there and whole; a journal
// whose super-journal is gone belongs to a committed change and is removed.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "file_step.h"
#include "journal.h"
#include "table_file.h"

namespace tbl {

class MultiTableChange {
 public:
  // super is the super-journal's place, name its file name beside the
  // journals (they all sit in one folder).
  MultiTableChange(std::unique_ptr<JournalPlace> super, std::string name);
  ~MultiTableChange();
  MultiTableChange(const MultiTableChange&) = delete;
  MultiTableChange& operator=(const MultiTableChange&) = delete;

  // A table that will change, its journal's place and the journal's file
  // name; keep() on the change returned what will be overwritten.
  JournaledChange& add(TableFile& table, JournalPlace& journal, std::string journalName);

  // Writes and syncs every journal, then the super-journal and its folder.
  // On failure no table was touched and nothing is left that rolls back.
  std::optional<FileFailure> begin();

  // Syncs every table, removes the super-journal (the commit point), then
  // the journals. On failure before the commit point rollback() puts every
  // table back.
  std::optional<FileFailure> commit();

  // Puts every table back as it was before begin() and removes the journals,
  // then the super-journal. A table that cannot be put back leaves its
  // journal and the super-journal for the next open.
  std::optional<FileFailure> rollback();

 private:
  struct Part {
    TableFile* table;
    JournalPlace* place;
    std::string journalName;
    std::unique_ptr<JournaledChange> change;
    bool begun = false;
  };

  std::optional<FileFailure> abandon(std::optional<FileFailure> why);

  std::unique_ptr<JournalPlace> super_;
  std::string name_;
  std::vector<Part> parts_;
  bool superWritten_ = false;
};

// Bytes to write over a table's bytes.
struct TableWrite {
  std::int64_t offset = 0;
  std::vector<std::uint8_t> bytes;
};

struct TableChange {
  TableFile* table = nullptr;  // held for writing
  JournalPlace* journal = nullptr;
  std::string journalName;  // the journal's file name, in the super-journal's folder
  std::vector<TableWrite> writes;
};

// Writes every change under one super-journal, all or nothing: on failure
// every table is put back (or, if that fails too, its journal puts it back
// at the next open) and the failure returned.
std::optional<FileFailure> changeTables(std::unique_ptr<JournalPlace> super,
                                        const std::string& superName,
                                        const std::vector<TableChange>& changes);

// Whether the super-journal name beside place's journal is there and whole;
// its journals' names when asked.
IoStatus superJournalComplete(JournalPlace& place, const std::string& name, bool& complete,
                              std::vector<std::string>* journals = nullptr);

// A new super-journal's name: no table's, and no earlier change's.
std::string newSuperJournalName();
// Whether name is one newSuperJournalName() makes.
bool isSuperJournalName(const std::string& name);

// Removes the super-journals among names (the journals and super-journals
// in the folder of place's journal) that no journal among them names: what
// a writer killed after its last journal went, or while it wrote the
// super-journal, leaves. A change in progress writes its journals before
// its super-journal and keeps one naming it for as long as a table may
// need it; a super-journal, torn or whole, that a journal names stays for
// that journal's table to settle.
void removeLeftoverSuperJournals(JournalPlace& place, const std::vector<std::string>& names);

}  // namespace tbl
