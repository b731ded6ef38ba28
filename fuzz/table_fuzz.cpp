// Any bytes opened as one of the 26 tables: the list and every record can
// be shown, an untouched save keeps every byte a box shows, and an Add,
// Save or Delete whose file (table or journal) fails at a chosen call, or
// whose process is killed there, leaves the old file or the new one at the
// next open, as reported.
//
// Input: one line of words, then the file's bytes.
//   TABLE OP INDEX STEP HOW BOX TEXT...
//   TABLE  a table's file name (ObjectBase.tbl); otherwise one is picked
//   OP     add, save or delete
//   INDEX  the record the operation starts from
//   STEP   the file call of the operation that fails, from 1
//   HOW    fail (that call alone fails) or kill (nothing after it happens)
//   BOX    the box (a number) whose text Add and Save replace by TEXT
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "catalogue.h"
#include "field_codec.h"
#include "fuzz_check.h"
#include "table_session.h"
#include "test_files.h"

namespace {

using tbl::test::Bytes;
using tbl::test::MemoryFile;

constexpr std::int64_t kHeader = 4;
// Records past this many are opened and listed but not each saved.
constexpr std::size_t kSavedRecords = 64;

struct Plan {
  const tbl::TableLayout* layout = nullptr;
  std::string op;
  std::size_t index = 0;
  int step = 1;
  bool kill = false;
  std::size_t box = 0;
  std::string text;
};

// A word's number when it is decimal digits, else a hash of it.
std::size_t number(const std::string& word) {
  std::size_t n = 0;
  const bool digits = !word.empty() && word.find_first_not_of("0123456789") == std::string::npos;
  for (char c : word)
    n = digits ? n * 10 + static_cast<std::size_t>(c - '0')
               : n * 31 + static_cast<unsigned char>(c);
  return n;
}

// Splits the line into its first six words and the rest.
Plan readPlan(std::string_view line) {
  std::string words[6];
  std::size_t at = 0;
  for (std::string& word : words) {
    while (at < line.size() && line[at] == ' ') ++at;
    const std::size_t start = at;
    while (at < line.size() && line[at] != ' ') ++at;
    word = line.substr(start, at - start);
  }
  while (at < line.size() && line[at] == ' ') ++at;
  const auto& [table, op, index, step, how, box] = words;

  Plan plan;
  const auto& tables = tbl::catalogue();
  plan.layout = tbl::findTable(table);
  if (!plan.layout) plan.layout = tables[number(table) % tables.size()];
  static const char* const ops[] = {"add", "save", "delete"};
  plan.op = ops[number(op) % 3];
  for (const char* name : ops) {
    if (op == name) plan.op = name;
  }
  plan.index = number(index);
  plan.step = 1 + static_cast<int>(number(step) % 32);
  plan.kill = how == "kill" || (how != "fail" && number(how) % 2 == 1);
  plan.box = number(box);
  plan.text = std::string(line.substr(at));
  return plan;
}

std::size_t recordCount(const tbl::TableLayout& layout, std::size_t length) {
  return length > kHeader ? (length - kHeader) / static_cast<std::size_t>(layout.recordSize) : 0;
}

// The list as a fresh open shows it: key and text per record.
std::vector<std::pair<std::int32_t, std::string>> listOf(const tbl::TableSession& session) {
  std::vector<std::pair<std::int32_t, std::string>> entries;
  for (std::size_t i = 0; i < session.count(); ++i) {
    entries.emplace_back(session.list().key(i), session.list().text(i));
  }
  return entries;
}

bool openOn(tbl::TableSession& session, Bytes& bytes, MemoryFile** handle = nullptr) {
  auto file = std::make_unique<MemoryFile>(&bytes);
  if (handle) *handle = file.get();
  return session.open(std::move(file), std::make_unique<tbl::test::MemoryJournalPlace>());
}

// The bytes of each shown field that an untouched save must keep: an
// integer's bytes, a text's bytes up to its terminating zero.
void checkShownBytesKept(const tbl::TableLayout& layout, const std::uint8_t* before,
                         const std::uint8_t* after) {
  for (const tbl::FieldRow* row : layout.editedRows()) {
    const auto width = static_cast<std::size_t>(row->width);
    std::size_t kept = width;
    if (!tbl::isInteger(row->kind)) {
      const std::string_view text = tbl::textBytes({before + row->offset, width});
      kept = text.size() < width ? text.size() + 1 : width;
    }
    FUZZ_CHECK(std::equal(before + row->offset, before + row->offset + kept, after + row->offset),
               "an untouched save keeps the bytes a box shows");
  }
}

void listAndShow(const tbl::TableLayout& layout, Bytes bytes) {
  tbl::TableSession session(layout);
  FUZZ_CHECK(openOn(session, bytes), "any bytes open");
  const std::size_t count = recordCount(layout, bytes.size());
  FUZZ_CHECK(session.count() == count, "the record count follows the length");

  const auto rows = layout.editedRows();
  const auto recordSize = static_cast<std::size_t>(layout.recordSize);
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint8_t* record = bytes.data() + kHeader + i * recordSize;
    FUZZ_CHECK(session.list().key(i) == tbl::loadInt32(record), "the key is the record's int32");
    (void)session.list().text(i);
    if (i >= kSavedRecords) continue;
    FUZZ_CHECK(session.select(i), "every record reads");
    const std::vector<std::string> texts = session.texts();
    FUZZ_CHECK(texts.size() == rows.size(), "one text per box");

    // Untouched save: the shown bytes stay, nothing else in the file moves,
    // and a second untouched save changes nothing at all.
    const Bytes before = bytes;
    const tbl::OpResult saved = session.save(texts);
    FUZZ_CHECK(saved.outcome == tbl::Outcome::Done, "an untouched save succeeds");
    FUZZ_CHECK(bytes.size() == before.size(), "a save keeps the length");
    const std::size_t at = kHeader + i * recordSize;
    FUZZ_CHECK(
        std::equal(before.begin(), before.begin() + static_cast<std::ptrdiff_t>(at),
                   bytes.begin()) &&
            std::equal(before.begin() + static_cast<std::ptrdiff_t>(at + recordSize), before.end(),
                       bytes.begin() + static_cast<std::ptrdiff_t>(at + recordSize)),
        "a save writes only its record");
    checkShownBytesKept(layout, before.data() + at, bytes.data() + at);
    FUZZ_CHECK(session.texts() == texts, "the saved record shows the same texts");
    FUZZ_CHECK(session.list().key(i) == tbl::loadInt32(record), "the saved key is listed");

    const Bytes once = bytes;
    FUZZ_CHECK(session.select(i) && session.save(session.texts()).outcome == tbl::Outcome::Done,
               "a saved record saves again");
    FUZZ_CHECK(bytes == once, "a second untouched save changes no byte");
  }
}

// Runs the plan's operation on a session over bytes; the file fails where
// failAt says, if anywhere.
tbl::OpResult operate(const Plan& plan, tbl::TableSession& session,
                      const std::vector<std::string>& texts) {
  if (plan.op == "add") return session.add(texts);
  if (plan.op == "save") return session.save(texts);
  return session.remove();
}

// A table file and its journal on a disk kept in memory, failing as the
// plan says.
bool openOnDisk(tbl::TableSession& session, tbl::test::MemoryDisk& disk,
                tbl::test::FaultPlan* faults = nullptr) {
  return session.open(std::make_unique<MemoryFile>(&disk.table, faults),
                      std::make_unique<tbl::test::MemoryJournalPlace>(&disk, faults));
}

void operateWithFailure(const Plan& plan, const Bytes& original) {
  const tbl::TableLayout& layout = *plan.layout;
  const std::size_t count = recordCount(layout, original.size());

  // The texts come from a record shown, one box replaced by the plan's text.
  std::vector<std::string> texts(layout.editedRows().size());
  const std::size_t index = count ? plan.index % count : 0;
  {
    Bytes copy = original;
    tbl::TableSession session(layout);
    FUZZ_CHECK(openOn(session, copy), "any bytes open");
    if (count && session.select(index)) texts = session.texts();
  }
  if (!texts.empty()) texts[plan.box % texts.size()] = plan.text;

  // The new file: the operation with nothing failing.
  tbl::test::MemoryDisk fresh;
  fresh.table = original;
  tbl::OpResult clean;
  {
    tbl::TableSession session(layout);
    FUZZ_CHECK(openOnDisk(session, fresh), "any bytes open");
    if (count) session.select(index);
    clean = operate(plan, session, texts);
  }
  FUZZ_CHECK(!fresh.journalExists, "an operation leaves no journal");
  if (clean.outcome != tbl::Outcome::Done) {
    FUZZ_CHECK(fresh.table == original, "a refused or empty operation writes nothing");
  }

  // The same with one call failing, or the process killed there.
  tbl::test::MemoryDisk disk;
  disk.table = original;
  tbl::test::FaultPlan faults;
  tbl::OpResult result;
  std::vector<std::pair<std::int32_t, std::string>> sessionList;
  {
    tbl::TableSession session(layout);
    FUZZ_CHECK(openOnDisk(session, disk, &faults), "any bytes open");
    if (count) session.select(index);
    faults.failAt = faults.calls + plan.step;
    faults.crash = plan.kill;
    result = operate(plan, session, texts);
    sessionList = listOf(session);
  }

  // What the next open finds, after rolling back what was interrupted.
  tbl::TableSession reopened(layout);
  FUZZ_CHECK(openOnDisk(reopened, disk), "the file opens after the operation");
  FUZZ_CHECK(!disk.journalExists, "opening for writing leaves no journal");
  FUZZ_CHECK(disk.table == original || disk.table == fresh.table,
             "the next open finds the old file or the new one");
  if (plan.kill && faults.reached()) return;  // nobody saw what the operation said
  if (result.outcome == tbl::Outcome::Done) {
    FUZZ_CHECK(disk.table == fresh.table, "a reported success leaves the new file");
  } else {
    FUZZ_CHECK(disk.table == original, "a reported failure leaves the old file");
  }
  FUZZ_CHECK(sessionList == listOf(reopened), "the session lists what the file holds");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::size_t newline = input.find('\n');
  if (newline == std::string_view::npos) return 0;
  const Plan plan = readPlan(input.substr(0, newline));
  const Bytes original(data + newline + 1, data + size);

  listAndShow(*plan.layout, original);
  operateWithFailure(plan, original);
  return 0;
}
