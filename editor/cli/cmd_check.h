// tblcli check: what in a table file the editor would not keep, cannot show
// or does not expect, each with its record and box.
#pragma once

#include <cstddef>
#include <functional>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "json_findings.h"
#include "layout.h"
#include "table_image.h"

namespace tbl::cli {

struct Finding {
  enum class Kind {
    ShortFile,     // too short for the count header
    CountHeader,   // the header disagrees with the file's length
    StrayBytes,    // bytes after the last whole record
    DuplicateKey,  // a key an earlier record already has
    Unterminated,  // a text filling its whole field with no zero byte
    InvalidText,   // bytes that are not valid code page 936
    HiddenBytes,   // bytes Save would change although no box shows them
    Refused,       // Save would refuse the record as it stands
  };
  Kind kind = Kind::ShortFile;
  std::optional<std::size_t> record;  // none for the file's own findings
  const FieldRow* row = nullptr;      // the box (or the unshown bytes) concerned
  std::size_t offset = 0;             // file offset of the first byte concerned
  std::string message;
};

std::string_view kindName(Finding::Kind kind);

using FindingSink = std::function<void(const Finding&)>;

// Every finding, the file's own first, then by record and field, each
// handed to found as it is found.
void checkTable(const TableLayout& layout, const TableImage& image, const FindingSink& found);

// One finding's fields as check --format json gives them, and as a line of
// text.
void addFindingFields(const Finding& finding, JsonFields& fields);
void printFindingLine(const Finding& finding, std::ostream& out);

// The command: findings as text lines (or `no findings`) or as JSON.
// Exit status 0 when there is none, 1 when there is any, 3 when the file
// cannot be read.
int runCheck(const TableLayout& layout, const std::string& path, bool json, std::ostream& out,
             std::ostream& err);

}  // namespace tbl::cli
