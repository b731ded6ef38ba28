// tblcli diff: two files of one table, records matched by key.
#include <CLI/CLI.hpp>
#include <algorithm>
#include <cstring>
#include <ostream>

#include "catalogue.h"
#include "command.h"
#include "counted.h"
#include "failure_words.h"
#include "field_words.h"
#include "record_codec.h"
#include "record_list.h"
#include "record_pairing.h"
#include "table_choice.h"
#include "table_read.h"
#include "text_escape.h"

namespace tbl::cli {
namespace {

using team::kNoRecord;
using team::Pairing;
using team::pairRecords;

// Both files are read as one table: --table, else the one their names name.
const TableLayout& diffTable(const std::string& tableName, const std::string& a,
                             const std::string& b) {
  if (!tableName.empty()) return resolveTable(tableName, a);
  // Each with the layout of its name that fits it, its own folder's
  // layouts in use (a broken one refused by resolveTable).
  auto named = [](const std::string& path) -> const TableLayout* {
    if (folderLayoutFaults(path).empty() && chooseLayout(baseName(path), {}).named.empty()) {
      return nullptr;
    }
    return &resolveTable("", path);
  };
  // Two folders' copies of one layout read their files alike.
  auto sameRecords = [](const TableLayout& x, const TableLayout& y) {
    return x.fileName == y.fileName && x.recordSize == y.recordSize &&
           std::ranges::equal(x.rows, y.rows, [](const FieldRow& p, const FieldRow& q) {
             return p.offset == q.offset && p.width == q.width && p.kind == q.kind &&
                    p.box == q.box && p.caption == q.caption;
           });
  };
  const TableLayout* ta = named(a);
  const TableLayout* tb = named(b);
  if (ta && tb && ta != tb && !sameRecords(*ta, *tb)) {
    throw UsageError{"'" + a + "' and '" + b + "' are files of different tables (" +
                     std::string(ta->fileName) + ", " + std::string(tb->fileName) +
                     "); give --table NAME to compare them as one"};
  }
  if (ta) return *ta;
  if (tb) return *tb;
  return resolveTable("", a);  // names the tables that fit
}

// For each record of A, the record of B with the same key and occurrence;
// kNoRecord when B has none.
std::vector<std::uint32_t> matchByKey(const TableImage& a, const TableImage& b,
                                      std::vector<bool>& matchedInB) {
  std::vector<std::uint32_t> partner(a.count(), kNoRecord);
  matchedInB.assign(b.count(), false);
  pairRecords<2>({&a, &b}, [&](const Pairing<2>& p) {
    const auto [ia, jb] = p.records;
    // A record without a partner keeps the defaults set above: kNoRecord makes runDiff print it as
    // only in A, false in matchedInB as only in B.
    if (ia == kNoRecord || jb == kNoRecord) return;
    partner[ia] = jb;
    matchedInB[jb] = true;
  });
  return partner;
}

// A field no box shows, as its number when it is one, else as bytes: a
// text no box shows may hold anything.
std::string hiddenValue(const FieldRow& row, std::span<const std::uint8_t> record) {
  if (isInteger(row.kind)) return fieldText(row, record);
  constexpr std::size_t kShown = 16;
  return hexBytes(
      record.subspan(static_cast<std::size_t>(row.offset), static_cast<std::size_t>(row.width)),
      kShown);
}

// One line per field that differs between two records of the table.
void printChanges(const TableLayout& layout, std::span<const std::uint8_t> a,
                  std::span<const std::uint8_t> b, std::ostream& out) {
  const std::vector<std::string> ta = recordToTexts(layout, a);
  const std::vector<std::string> tb = recordToTexts(layout, b);
  // Advances only on rows that have a box, because ta and tb hold one text per box. With the rows
  // box, unshown, box, the third row reads ta[1], not ta[2].
  std::size_t box = 0;
  for (const FieldRow& row : layout.rows) {
    const auto at = static_cast<std::size_t>(row.offset);
    const auto width = static_cast<std::size_t>(row.width);
    // Bytes are compared besides the texts because a text ends at its zero byte: two fields can
    // both show "ab" and still hold different bytes behind it.
    const bool sameBytes = std::memcmp(a.data() + at, b.data() + at, width) == 0;
    if (row.box.empty()) {
      if (!sameBytes) {
        out << "  " << fieldName(row) << ": " << hiddenValue(row, a) << " → " << hiddenValue(row, b)
            << '\n';
      }
      continue;
    }
    const std::string& oldText = ta[box];
    const std::string& newText = tb[box];
    ++box;
    if (oldText != newText) {
      out << "  " << fieldName(row) << ": " << escapeText(oldText) << " → " << escapeText(newText)
          << '\n';
    } else if (!sameBytes) {
      out << "  " << fieldName(row) << ": " << escapeText(oldText)
          << " (the bytes after the text's zero byte differ)\n";
    }
  }
}

// `record 3, key 1003 青铜剑`: the record as the editor's list shows it.
std::string recordWords(const TableLayout& layout, const TableImage& image, std::size_t index) {
  // A list of this one record is built to borrow its key and text, so the entry asked for is 0
  // whatever index is.
  RecordList entry(layout);
  entry.append(image.record(index));
  std::string words = "record " + std::to_string(index) + ", key " + std::to_string(entry.key(0));
  const std::string text = entry.text(0);
  if (!text.empty()) {
    words += ' ';
    words += escapeText(text);
  }
  return words;
}

std::string headerWords(const TableImage& image) {
  const auto header = image.header();
  return header ? std::to_string(*header) : std::string("none");
}

// Prints the records only in A, only in B and changed (each changed box as
// `BOX caption: old → new`), then a summary line. Exit status 0 when the
// files hold the same records in the same order, 1 when they differ, 2 on a
// usage error, 3 when a file cannot be read.
int runDiff(const std::string& tableName, const std::string& pathA, const std::string& pathB,
            std::ostream& out, std::ostream& err) {
  const TableLayout& layout = diffTable(tableName, pathA, pathB);
  // Both read as one moment, as every reader of several tables reads them.
  OpenFailure failure;
  std::optional<std::vector<TableImage>> both =
      readWholeTables({{pathA, &layout}, {pathB, &layout}}, failure);
  if (!both) {
    err << "tblcli: cannot open " << describe(failure) << '\n';
    return kCannotOpen;
  }
  const TableImage* a = &(*both)[0];
  const TableImage* b = &(*both)[1];

  std::vector<bool> matchedInB;
  const std::vector<std::uint32_t> partner = matchByKey(*a, *b, matchedInB);

  std::size_t onlyA = 0, onlyB = 0, changed = 0, same = 0;
  bool reordered = false;
  std::uint32_t lastPartner = 0;
  bool anyPartner = false;
  for (std::size_t i = 0; i < a->count(); ++i) {
    const std::uint32_t j = partner[i];
    if (j == kNoRecord) {
      out << "only in A: " << recordWords(layout, *a, i) << '\n';
      ++onlyA;
      continue;
    }
    if (anyPartner && j < lastPartner) reordered = true;
    anyPartner = true;
    lastPartner = j;
    const auto ra = a->record(i);
    const auto rb = b->record(j);
    if (std::memcmp(ra.data(), rb.data(), ra.size()) == 0) {
      ++same;
      continue;
    }
    ++changed;
    out << "changed: key " << a->key(i) << ", record " << i << " in A, " << j << " in B\n";
    printChanges(layout, ra, rb, out);
  }
  for (std::size_t j = 0; j < b->count(); ++j) {
    if (matchedInB[j]) continue;
    out << "only in B: " << recordWords(layout, *b, j) << '\n';
    ++onlyB;
  }

  // What lies outside the records.
  bool fileDiffers = false;
  // A header that follows its file's records says nothing new.
  const auto agrees = [](const TableImage& image) {
    return image.header() == static_cast<std::int32_t>(image.count());
  };
  if (a->header() != b->header() && !(agrees(*a) && agrees(*b))) {
    out << "count header: " << headerWords(*a) << " → " << headerWords(*b) << '\n';
    fileDiffers = true;
  }
  const auto strayA = a->stray();
  const auto strayB = b->stray();
  if (!std::equal(strayA.begin(), strayA.end(), strayB.begin(), strayB.end())) {
    out << "stray bytes after the last record: " << strayA.size() << " → " << strayB.size()
        << (strayA.size() == strayB.size() ? " (other bytes)" : "") << '\n';
    fileDiffers = true;
  }
  if (reordered) out << "order: records both files hold stand in another order in B\n";

  out << "A " << counted(a->count(), "record") << ", B " << counted(b->count(), "record") << ": "
      << onlyA << " only in A, " << onlyB << " only in B, " << changed << " changed, " << same
      << " the same" << (reordered ? ", another order" : "") << '\n';
  return onlyA + onlyB + changed == 0 && !fileDiffers && !reordered ? kOk : kFailed;
}

class DiffCommand final : public Command {
 public:
  DiffCommand()
      : Command({"diff", kChecks,
                 "Compare two files of one table, records matched by key: those only in A, only "
                 "in B, and changed, box by box",
                 "0 the same records in the same order; 1 different"}) {}

  void addOptions(CLI::App& command, SharedOptions& shared) override {
    command.add_option("A", a_, "The old file")->required();
    command.add_option("B", b_, "The new file")->required();
    addTableOption(command, shared);
  }

  int run(const SharedOptions& shared, std::ostream& out, std::ostream& err) override {
    return runDiff(shared.table, a_, b_, out, err);
  }

 private:
  std::string a_, b_;
};

}  // namespace

std::unique_ptr<Command> makeDiffCommand() {
  return std::make_unique<DiffCommand>();
}

}  // namespace tbl::cli
