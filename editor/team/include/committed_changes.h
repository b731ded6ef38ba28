// How the records of a table file in a git work tree differ from its last
// commit, by key and occurrence as a merge pairs them: added, changed or
// the same, and for a changed one the record it was. The editor marks the
// records and names a changed box's committed value.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "layout.h"
#include "table_image.h"

namespace tbl::team {

enum class RecordChange : std::uint8_t { Same, Added, Changed };

struct CommittedChanges {
  TableImage committed;              // the table as HEAD holds it
  std::vector<RecordChange> change;  // one per record of the file now
  std::vector<std::uint32_t> was;    // the committed record of a changed one
  std::size_t count(RecordChange kind) const;
};

// The file's bytes as HEAD holds them (git is asked in the file's folder);
// nullopt outside a work tree or when HEAD has no such file.
std::optional<std::string> committedBytes(const std::string& file);

// The records of file (its bytes now) against committed, both read as the
// layout's.
CommittedChanges compareWithCommitted(std::span<const std::uint8_t> committed,
                                      std::span<const std::uint8_t> file,
                                      const TableLayout& layout);

}  // namespace tbl::team
