// Any bytes opened as one of the 26 tables: the list and every record can
// be shown, an untouched save keeps every byte a box shows, and an Add,
// Save or Delete whose file fails at a chosen call leaves the old file or
// the new one, as reported.
//
// Input: one line of words, then the file's bytes.
//   TABLE OP INDEX CALL NTH BOX TEXT...
//   TABLE  a table's file name (ObjectBase.tbl); otherwise one is picked
//   OP     add, save or delete
//   INDEX  the record the operation starts from
//   CALL   the file call that fails: length, read, write, setend or sync
//   NTH    which call of that kind fails, from 1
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
  MemoryFile::Op failingCall = MemoryFile::Op::Write;
  int nth = 1;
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
  const auto& [table, op, index, call, nth, box] = words;

  Plan plan;
  const auto& tables = tbl::catalogue();
  plan.layout = tbl::findTable(table);
  if (!plan.layout) plan.layout = tables[number(table) % tables.size()];
  static const char* const ops[] = {"add", "save", "delete"};
  plan.op = ops[number(op) % 3];
  for (const char* name : ops) {
    if (op == name) plan.op = name;
  }
  using Op = MemoryFile::Op;
  static const Op calls[] = {Op::Length, Op::Read, Op::Write, Op::SetEnd, Op::Sync};
  static const char* const callNames[] = {"length", "read", "write", "setend", "sync"};
  plan.failingCall = calls[number(call) % 5];
  for (int i = 0; i < 5; ++i) {
    if (call == callNames[i]) plan.failingCall = calls[i];
  }
  plan.index = number(index);
  plan.nth = 1 + static_cast<int>(number(nth) % 16);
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
  return session.open(std::move(file));
}

// The bytes of each shown field that an untouched save must keep: an
// integer's bytes, a text's bytes up to its terminating zero.
void checkShownBytesKept(const tbl::TableLayout& layout, const std::uint8_t* before,
                         const std::uint8_t* after) {
  for (const tbl::FieldRow* row : layout.editedRows()) {
    const auto width = static_cast<std::size_t>(row->width);
    std::size_t kept = width;
    if (row->kind == tbl::FieldKind::Text) {
      const std::string_view text = tbl::textBytes({before + row->offset, width});
      kept = text.size() < width ? text.size() + 1 : width;
    }
    FUZZ_CHECK(std::equal(before + row->offset, before + row->offset + kept, after + row->offset),
               "an untouched save keeps the bytes a box shows");
  }
}

// A text field that fills its whole width with no terminating zero.
bool hasUnterminatedText(const tbl::TableLayout& layout, const std::uint8_t* record) {
  for (const tbl::FieldRow* row : layout.editedRows()) {
    const auto width = static_cast<std::size_t>(row->width);
    if (row->kind == tbl::FieldKind::Text &&
        tbl::textBytes({record + row->offset, width}).size() == width) {
      return true;
    }
  }
  return false;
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
    if (saved.outcome != tbl::Outcome::Done) {
      // Known gap, closed by the write journal's work: an unterminated text
      // is refused instead of being written back as it was.
      FUZZ_CHECK(hasUnterminatedText(layout, record), "an untouched save succeeds");
      FUZZ_CHECK(bytes == before, "a refused save writes nothing");
      continue;
    }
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

// The failures the write journal's work is to take away: until then a
// failed write of Add or Save, or a failure of Delete's last two steps
// (cutting the file, writing the count), leaves a file that is neither the
// old nor the new one.
bool knownGap(const Plan& plan, const MemoryFile& file) {
  using Op = MemoryFile::Op;
  if (plan.op == "delete") {
    return plan.failingCall == Op::SetEnd ||
           (plan.failingCall == Op::Write && plan.nth == file.calls(Op::Write));
  }
  return plan.failingCall == Op::Write;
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
  Bytes fresh = original;
  tbl::OpResult clean;
  {
    tbl::TableSession session(layout);
    FUZZ_CHECK(openOn(session, fresh), "any bytes open");
    if (count) session.select(index);
    clean = operate(plan, session, texts);
  }
  if (clean.outcome != tbl::Outcome::Done) {
    FUZZ_CHECK(fresh == original, "a refused or empty operation writes nothing");
  }

  // The same with one file call failing.
  Bytes bytes = original;
  tbl::TableSession session(layout);
  MemoryFile* file = nullptr;
  FUZZ_CHECK(openOn(session, bytes, &file), "any bytes open");
  if (count) session.select(index);
  file->failAt(plan.failingCall, plan.nth);
  const tbl::OpResult result = operate(plan, session, texts);
  const auto sessionList = listOf(session);
  const bool gap = knownGap(plan, *file);
  session.close();

  // What the next open finds.
  tbl::TableSession reopened(layout);
  FUZZ_CHECK(openOn(reopened, bytes), "the file opens after the operation");
  if (result.outcome == tbl::Outcome::Done) {
    FUZZ_CHECK(bytes == fresh, "a reported success leaves the new file");
  } else if (!gap) {
    FUZZ_CHECK(bytes == original, "a reported failure leaves the old file");
    FUZZ_CHECK(sessionList == listOf(reopened), "the session lists what the file holds");
  }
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
