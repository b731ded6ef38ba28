#include "table_session.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#ifndef _WIN32
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#endif

#include "failure_print.h"
#include "file_chunks.h"
#include "fixture_layouts.h"
#include "record_codec.h"
#include "test_files.h"

namespace tbl {
namespace {

using test::Bytes;
using test::MemoryFile;
using Op = MemoryFile::Op;

// A Pair.tbl file of (key, value) records; the header counts them unless given.
Bytes pairFile(const std::vector<std::pair<int, int>>& records,
               std::optional<std::int32_t> header = {}) {
  std::vector<test::Record> built;
  built.reserve(records.size());
  for (auto [key, value] : records) built.push_back(test::Record(8).i32(0, key).i32(4, value));
  return test::tableFile(built, header);
}

std::vector<int> keys(const TableSession& s) {
  std::vector<int> k;
  for (std::size_t i = 0; i < s.count(); ++i) k.push_back(s.list().key(i));
  return k;
}

class SessionOnFile : public ::testing::Test {
 protected:
  std::string path(const Bytes& content) {
    std::string p = dir_.file("Pair.tbl");
    test::writeFile(p, content);
    return p;
  }
  Bytes bytes() const { return test::readFile(dir_.file("Pair.tbl")); }

  test::TempDir dir_;
  TableSession session_{test::pairLayout()};
};

// The list follows the length; the shape measured at open tells what does
// not fit (stray bytes, a header that disagrees).
TEST_F(SessionOnFile, CountsRecordsFromTheLengthNotTheHeader) {
  struct Case {
    Bytes content;
    std::size_t count;
    std::optional<std::int32_t> header;
    std::int64_t stray;
  };
  Bytes stray = pairFile({{1, 10}, {2, 20}});
  stray.insert(stray.end(), {9, 9, 9, 9, 9});
  const Case cases[] = {
      {{}, 0, {}, 0},        {{7}, 0, {}, 1},
      {{7, 0, 0}, 0, {}, 3}, {{5, 0, 0, 0}, 0, 5, 0},
      {stray, 2, 2, 5},      {pairFile({{1, 10}, {2, 20}, {3, 30}}, 7), 3, 7, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.content.size());
    ASSERT_TRUE(session_.open(path(c.content)));
    EXPECT_EQ(session_.count(), c.count);
    EXPECT_EQ(session_.shapeAtOpen().records, static_cast<std::int64_t>(c.count));
    EXPECT_EQ(session_.shapeAtOpen().header, c.header);
    EXPECT_EQ(session_.shapeAtOpen().strayBytes, c.stray);
    EXPECT_EQ(session_.lengthAtOpen(), static_cast<std::int64_t>(c.content.size()));
    session_.close();
  }
}

// A session opened for reading only shows the file and changes nothing:
// no write, no journal.
TEST_F(SessionOnFile, ReadOnlyDoesNothing) {
  const Bytes start = pairFile({{1, 10}, {2, 20}}, 9);
  ASSERT_TRUE(session_.open(path(start), OpenMode::ReadOnly));
  EXPECT_TRUE(session_.hasFile());
  EXPECT_FALSE(session_.writable());
  EXPECT_EQ(session_.count(), 2u);
  EXPECT_EQ(session_.add({"3", "30"}).outcome, Outcome::Nothing);
  EXPECT_EQ(session_.save({"1", "11"}).outcome, Outcome::Nothing);
  EXPECT_EQ(session_.remove().outcome, Outcome::Nothing);
  EXPECT_EQ(bytes(), start);
  EXPECT_FALSE(std::filesystem::exists(test::fsPath(journalPath(dir_.file("Pair.tbl")))));
  ASSERT_TRUE(session_.open(dir_.file("Pair.tbl")));
  EXPECT_TRUE(session_.writable());
}

TEST_F(SessionOnFile, OpenSelectsAndShowsTheFirstRecord) {
  ASSERT_TRUE(session_.open(path(pairFile({{7, -7}, {8, 80}}))));
  EXPECT_EQ(session_.selection(), 0u);
  EXPECT_EQ(session_.texts(), (std::vector<std::string>{"7", "-7"}));
  EXPECT_EQ(session_.list().text(0), "-7");
  EXPECT_EQ(session_.list().text(1), "80");
}

TEST_F(SessionOnFile, AddToAnEmptyFileWritesTheFirstRecord) {
  ASSERT_TRUE(session_.open(path({})));
  EXPECT_EQ(session_.count(), 0u);
  EXPECT_EQ(session_.add({"5", "6"}).outcome, Outcome::Done);
  EXPECT_EQ(bytes(), pairFile({{5, 6}}));
  EXPECT_EQ(session_.selection(), 0u);
}

TEST_F(SessionOnFile, AddCutsStrayBytesAndWritesTheCount) {
  Bytes content = pairFile({{1, 10}, {2, 20}}, 9);
  content.insert(content.end(), {0xAA, 0xAA, 0xAA, 0xAA, 0xAA});
  ASSERT_TRUE(session_.open(path(content)));
  EXPECT_EQ(session_.add({"3", "zz"}).outcome, Outcome::Done);
  EXPECT_EQ(bytes(), pairFile({{1, 10}, {2, 20}, {3, 0}}));
  EXPECT_EQ(keys(session_), (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(session_.list().text(2), "0");
}

TEST_F(SessionOnFile, AddSelectsTheNewRecordSoSaveHitsIt) {
  ASSERT_TRUE(session_.open(path(pairFile({{1, 10}, {2, 20}}))));
  ASSERT_TRUE(session_.select(1));
  EXPECT_EQ(session_.add({"1", "99"}).outcome, Outcome::Done);  // a repeated key is fine
  EXPECT_EQ(session_.selection(), 2u);
  EXPECT_EQ(session_.texts(), (std::vector<std::string>{"1", "99"}));
  EXPECT_EQ(session_.save({"4", "44"}).outcome, Outcome::Done);
  EXPECT_EQ(bytes(), pairFile({{1, 10}, {2, 20}, {4, 44}}));
  EXPECT_EQ(keys(session_), (std::vector<int>{1, 2, 4}));
}

TEST_F(SessionOnFile, DeleteMovesTheTailCutsTheFileAndWritesTheCount) {
  struct Case {
    std::size_t index;
    std::vector<std::pair<int, int>> left;
  };
  const Case cases[] = {
      {0, {{2, 20}, {3, 30}}},
      {1, {{1, 10}, {3, 30}}},
      {2, {{1, 10}, {2, 20}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.index);
    Bytes content = pairFile({{1, 10}, {2, 20}, {3, 30}}, 12);
    content.insert(content.end(), {1, 2, 3});  // stray bytes go too
    ASSERT_TRUE(session_.open(path(content)));
    ASSERT_TRUE(session_.select(c.index));
    EXPECT_EQ(session_.remove().outcome, Outcome::Done);
    EXPECT_EQ(bytes(), pairFile(c.left));
    EXPECT_EQ(session_.count(), 2u);
    EXPECT_FALSE(session_.selection());
    session_.close();
  }
}

TEST_F(SessionOnFile, DeleteOfTheOnlyRecordLeavesTheCountAlone) {
  ASSERT_TRUE(session_.open(path(pairFile({{1, 10}}))));
  EXPECT_EQ(session_.remove().outcome, Outcome::Done);
  EXPECT_EQ(bytes(), (Bytes{0, 0, 0, 0}));
}

TEST_F(SessionOnFile, WithoutSelectionDeleteAndSaveDoNothing) {
  const Bytes content = pairFile({{1, 10}, {2, 20}});
  ASSERT_TRUE(session_.open(path(content)));
  ASSERT_EQ(session_.remove().outcome, Outcome::Done);
  EXPECT_EQ(session_.remove().outcome, Outcome::Nothing);
  EXPECT_EQ(session_.save({"9", "9"}).outcome, Outcome::Nothing);
  ASSERT_TRUE(session_.select(std::nullopt));
  EXPECT_EQ(session_.texts(), (std::vector<std::string>{"1", "10"}));  // the buffer is kept
  EXPECT_EQ(bytes(), pairFile({{2, 20}}));
}

TEST_F(SessionOnFile, SaveTouchesNeitherLengthNorCount) {
  Bytes content = pairFile({{1, 10}, {2, 20}}, 7);
  content.push_back(0x55);
  ASSERT_TRUE(session_.open(path(content)));
  ASSERT_TRUE(session_.select(1));
  EXPECT_EQ(session_.save({"-1", "$FFFFFFFF"}).outcome, Outcome::Done);
  Bytes expected = pairFile({{1, 10}, {-1, -1}}, 7);
  expected.push_back(0x55);
  EXPECT_EQ(bytes(), expected);
  EXPECT_EQ(session_.list().key(1), -1);
  EXPECT_EQ(session_.list().text(1), "-1");
}

// Many records in one change: only their bytes change, the list and the
// selected record's buffer follow, and a batch that names a record twice,
// one past the list or a record of the wrong size does nothing at all.
TEST_F(SessionOnFile, WriteRecordsChangesOnlyThoseRecords) {
  Bytes content = pairFile({{1, 10}, {2, 20}, {3, 30}, {4, 40}}, 9);
  content.push_back(0x55);
  ASSERT_TRUE(session_.open(path(content)));
  ASSERT_TRUE(session_.select(2));
  auto record = [](int key, int value) { return test::Record(8).i32(0, key).i32(4, value).bytes; };
  const std::vector<std::vector<RecordWrite>> refused = {
      {{1, record(5, 5)}, {1, record(6, 6)}},
      {{0, record(5, 5)}, {4, record(6, 6)}},
      {{0, Bytes(7, 0)}},
      {},
  };
  for (const auto& writes : refused) {
    EXPECT_EQ(session_.writeRecords(writes).outcome, Outcome::Nothing);
    EXPECT_EQ(bytes(), content);
  }
  EXPECT_EQ(session_.writeRecords({{3, record(-4, 44)}, {0, record(-1, 11)}, {2, record(-3, 33)}})
                .outcome,
            Outcome::Done);
  Bytes expected = pairFile({{-1, 11}, {2, 20}, {-3, 33}, {-4, 44}}, 9);
  expected.push_back(0x55);
  EXPECT_EQ(bytes(), expected);
  EXPECT_EQ(keys(session_), (std::vector<int>{-1, 2, -3, -4}));
  EXPECT_EQ(session_.list().text(3), "44");
  EXPECT_EQ(session_.texts(), (std::vector<std::string>{"-3", "33"}));
  std::vector<std::uint8_t> read;
  ASSERT_TRUE(session_.readRecords(1, 2, read));
  EXPECT_EQ(read, (Bytes{2, 0, 0, 0, 20, 0, 0, 0, 0xFD, 0xFF, 0xFF, 0xFF, 33, 0, 0, 0}));
  EXPECT_FALSE(session_.readRecords(3, 2, read));
  EXPECT_FALSE(std::filesystem::exists(test::fsPath(journalPath(dir_.file("Pair.tbl")))));
}

#ifndef _WIN32
// Another program can put another file at the path of a table the session
// holds (an import, a git checkout renames over it), move it or remove it:
// Windows keeps that out with the share mode, POSIX cannot. A change then
// writes nothing, to the file held or the one at the path, and says why.
TEST_F(SessionOnFile, RefusesEveryChangeOnceThePathLeadsElsewhere) {
  const Bytes old = pairFile({{1, 10}, {2, 20}});
  const Bytes other = pairFile({{7, 70}});
  const std::string held = dir_.file("held.tbl");  // a second name for the file held
  struct Way {
    const char* name;
    bool pathHasOther;
  };
  const Way ways[] = {{"renamed over", true}, {"moved away", false}, {"removed", false}};
  const char* ops[] = {"add", "save", "delete", "write records"};
  for (const Way& way : ways) {
    for (const char* op : ops) {
      SCOPED_TRACE(std::string(way.name) + ", " + op);
      const std::string p = path(old);
      std::filesystem::remove(test::fsPath(held));
      std::filesystem::create_hard_link(test::fsPath(p), test::fsPath(held));
      ASSERT_TRUE(session_.open(p));
      EXPECT_TRUE(session_.pathLeadsToFile());
      if (way.pathHasOther) {
        test::writeFile(dir_.file("other.tbl"), other);
        std::filesystem::rename(test::fsPath(dir_.file("other.tbl")), test::fsPath(p));
      } else if (std::string_view(way.name) == "moved away") {
        std::filesystem::rename(test::fsPath(p), test::fsPath(dir_.file("moved.tbl")));
      } else {
        std::filesystem::remove(test::fsPath(p));
      }
      EXPECT_FALSE(session_.pathLeadsToFile());

      const std::string_view o(op);
      const OpResult r = o == "add"    ? session_.add({"3", "30"})
                         : o == "save" ? session_.save({"3", "30"})
                         : o == "write records"
                             ? session_.writeRecords({{1, test::Record(8).i32(0, 3).bytes}})
                             : session_.remove();
      EXPECT_EQ(r.outcome, Outcome::Failed);
      ASSERT_TRUE(r.fileFailure());
      EXPECT_EQ(*r.fileFailure(), (FileFailure{FileStep::FileReplaced}));
      EXPECT_EQ(keys(session_), (std::vector<int>{1, 2})) << "the list changed";
      EXPECT_EQ(test::readFile(held), old) << "the file held was written";
      EXPECT_EQ(test::readFile(p), way.pathHasOther ? other : Bytes{});
      EXPECT_FALSE(std::filesystem::exists(test::fsPath(journalPath(p))));
      EXPECT_FALSE(std::filesystem::exists(test::fsPath(journalPath(held))));
      session_.close();
      std::filesystem::remove(test::fsPath(dir_.file("moved.tbl")));
    }
  }
}

// A program that writes over the table in place (cp, an editor saving in
// place) keeps the file and its lock but not its bytes: the list no longer
// shows them, and a change would write over records it never read.
TEST_F(SessionOnFile, RefusesAChangeOverBytesAnotherProgramWroteInPlace) {
  const Bytes old = pairFile({{1, 10}, {2, 20}});
  const struct {
    const char* name;
    Bytes written;
  } cases[] = {{"same length", pairFile({{5, 50}, {6, 60}})},
               {"longer", pairFile({{5, 50}, {6, 60}, {7, 70}})},
               {"shorter", pairFile({{5, 50}})}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string p = path(old);
    ASSERT_TRUE(session_.open(p));
    {
      std::ofstream over(test::fsPath(p), std::ios::binary | std::ios::in | std::ios::out);
      over.write(reinterpret_cast<const char*>(c.written.data()),
                 static_cast<std::streamsize>(c.written.size()));
    }
    if (c.written.size() < old.size())
      std::filesystem::resize_file(test::fsPath(p), c.written.size());
    EXPECT_FALSE(session_.pathLeadsToFile());
    const OpResult r = session_.save({"3", "30"});
    EXPECT_EQ(r.outcome, Outcome::Failed);
    ASSERT_TRUE(r.fileFailure());
    EXPECT_EQ(*r.fileFailure(), (FileFailure{FileStep::FileReplaced}));
    EXPECT_EQ(test::readFile(p), c.written);
    EXPECT_FALSE(std::filesystem::exists(test::fsPath(journalPath(p))));
    session_.close();
  }
}
#endif

// Every kind of change, taken back one by one to the file as it was, and
// done again to the file as the changes left it; each step is a change of
// its own through the journal.
TEST_F(SessionOnFile, UndoAndRedoWalkBackAndForthThroughTheChanges) {
  const Bytes start = pairFile({{1, 10}, {2, 20}, {3, 30}});
  ASSERT_TRUE(session_.open(path(start)));
  std::vector<Bytes> states{start};
  std::vector<std::vector<int>> keysOf{{1, 2, 3}};
  const auto done = [&](const OpResult& r) {
    ASSERT_EQ(r.outcome, Outcome::Done);
    states.push_back(bytes());
    keysOf.push_back(keys(session_));
  };
  ASSERT_TRUE(session_.select(1));
  done(session_.save({"2", "22"}));
  done(session_.add({"4", "40"}));
  ASSERT_TRUE(session_.select(0));
  done(session_.remove());  // the first: the rest moves down
  auto record = [](int key, int value) { return test::Record(8).i32(0, key).i32(4, value).bytes; };
  done(session_.writeRecords({{0, record(7, 70)}, {2, record(8, 80)}}));
  EXPECT_EQ(bytes(), pairFile({{7, 70}, {3, 30}, {8, 80}}));

  for (std::size_t back = states.size() - 1; back > 0; --back) {
    SCOPED_TRACE(back);
    EXPECT_EQ(session_.undo().outcome, Outcome::Done);
    EXPECT_EQ(bytes(), states[back - 1]);
    EXPECT_EQ(keys(session_), keysOf[back - 1]);
    EXPECT_FALSE(std::filesystem::exists(test::fsPath(journalPath(dir_.file("Pair.tbl")))));
  }
  EXPECT_FALSE(session_.history().canUndo());
  EXPECT_EQ(session_.undo().outcome, Outcome::Nothing);
  for (std::size_t forward = 1; forward < states.size(); ++forward) {
    SCOPED_TRACE(forward);
    EXPECT_EQ(session_.redo().outcome, Outcome::Done);
    EXPECT_EQ(bytes(), states[forward]);
    EXPECT_EQ(keys(session_), keysOf[forward]);
  }
  EXPECT_EQ(session_.redo().outcome, Outcome::Nothing);

  // A change after an undo drops what could be redone.
  EXPECT_EQ(session_.undo().outcome, Outcome::Done);
  ASSERT_TRUE(session_.select(0));
  EXPECT_EQ(session_.save({"5", "50"}).outcome, Outcome::Done);
  EXPECT_FALSE(session_.history().canRedo());
  // Opening again forgets the history.
  ASSERT_TRUE(session_.open(dir_.file("Pair.tbl")));
  EXPECT_FALSE(session_.history().canUndo());
}

// A record deleted from the middle comes back at its place; the selection
// stays on the record it was on.
TEST_F(SessionOnFile, UndoneDeletePutsTheRecordBackAtItsPlace) {
  Bytes content = pairFile({{1, 10}, {2, 20}, {3, 30}, {4, 40}});
  content.insert(content.end(), {9, 9, 9});  // stray bytes go with the Delete
  ASSERT_TRUE(session_.open(path(content)));
  ASSERT_TRUE(session_.select(1));
  ASSERT_EQ(session_.remove().outcome, Outcome::Done);
  ASSERT_TRUE(session_.select(2));  // key 4
  EXPECT_EQ(session_.undo().outcome, Outcome::Done);
  EXPECT_EQ(bytes(), pairFile({{1, 10}, {2, 20}, {3, 30}, {4, 40}}));
  EXPECT_EQ(session_.selection(), 3u);
  EXPECT_EQ(session_.list().text(1), "20");
  EXPECT_EQ(session_.redo().outcome, Outcome::Done);
  EXPECT_EQ(bytes(), pairFile({{1, 10}, {3, 30}, {4, 40}}));
  EXPECT_EQ(session_.selection(), 2u);
}

TEST(EditHistory, KeepsOnlyTheBytesThatChangedAndForgetsTheOldestPastItsLimit) {
  const Bytes before{1, 2, 3, 4, 5, 6}, after{1, 2, 9, 4, 8, 6};
  const RecordEdit part = RecordEdit::overwrite(3, before, after);
  EXPECT_EQ(part.index, 3u);
  EXPECT_EQ(part.offset, 2u);
  EXPECT_EQ(part.before, (Bytes{3, 4, 5}));
  EXPECT_EQ(part.after, (Bytes{9, 4, 8}));
  EXPECT_TRUE(RecordEdit::overwrite(0, before, before).after.empty());

  EditHistory history;
  const Bytes big(EditHistory::kMaxBytes / 3, 7);
  for (std::size_t i = 0; i < 4; ++i) history.push({EditKind::Delete, {RecordEdit{i, 0, big, {}}}});
  std::size_t undos = 0;
  for (; history.canUndo(); history.undone()) {
    EXPECT_EQ(history.toUndo()->records.front().index, 3 - undos);
    ++undos;
  }
  EXPECT_EQ(undos, 3u);
  EXPECT_EQ(history.toRedo()->records.front().index, 1u);
}

TEST_F(SessionOnFile, WithoutFileNothingHappens) {
  EXPECT_FALSE(session_.open(dir_.file("missing.tbl")));
  EXPECT_FALSE(session_.hasFile());
  EXPECT_EQ(session_.add({"1", "2"}).outcome, Outcome::Nothing);
  EXPECT_EQ(session_.remove().outcome, Outcome::Nothing);
  EXPECT_EQ(session_.save({"1", "2"}).outcome, Outcome::Nothing);
  EXPECT_FALSE(std::filesystem::exists(test::fsPath(dir_.file("missing.tbl"))))
      << "a file was created";
}

// Texts that do not fit are refused before anything is written.
TEST(SessionRefusal, TooLongTextWritesNothing) {
  test::TempDir dir;
  const TableLayout& layout = test::wideLayout();
  std::string p = dir.file("Wide.tbl");
  test::writeFile(p, {});
  TableSession session(layout);
  ASSERT_TRUE(session.open(p));
  std::vector<std::string> texts(layout.editedRows().size());
  texts[1] = std::string(64, 'n');  // the name holds 63 bytes and its zero
  OpResult r = session.add(texts);
  EXPECT_EQ(r.outcome, Outcome::Failed);
  ASSERT_NE(r.refusal(), nullptr) << r;
  EXPECT_EQ(r.refusal()->box, "Edit2");
  EXPECT_EQ(r.refusal()->why, TextRefusal::Why::TooLong);
  EXPECT_EQ(r.refusal()->bytes, 64u);
  EXPECT_EQ(r.refusal()->limit, 63u);
  EXPECT_TRUE(test::readFile(p).empty());
  EXPECT_EQ(session.count(), 0u);

  texts[1] = std::string(63, 'n');
  EXPECT_EQ(session.add(texts).outcome, Outcome::Done);
  EXPECT_EQ(session.list().text(0), std::string(63, 'n'));
}

// Faults at every file call of Add, Save and Delete, the journal's included:
// a failure that the process lives through, and a kill (every call from
// there on fails). The next open must show the old table or the new one,
// whichever the operation reported, and a session that lived through a
// failure must go on matching its file. A power cut at that moment, which
// may lose what was not synced, must leave the old table or the new one too.
// Undelete takes back a Delete of the record at index made just before:
// the record goes back in, the ones after it move up.
enum class Operation { Add, Save, Delete, Batch, Undelete };

struct StepCase {
  const char* name;
  const TableLayout& (*layout)();
  Operation operation;
  std::size_t records;  // the table: records keyed 0, 1, ..., plus three stray bytes
  std::size_t index;    // the record saved or deleted; a batch's first
  Listing listing = Listing::Records;
};

// Test names and failures show the case's name, not its bytes.
void PrintTo(const StepCase& c, std::ostream* os) {
  *os << c.name;
}

struct StepTable {
  const TableLayout& layout;
  std::size_t size;  // bytes per record

  explicit StepTable(const TableLayout& l)
      : layout(l), size(static_cast<std::size_t>(layout.recordSize)) {}

  Bytes numbered(std::size_t records) const {
    Bytes b;
    test::putInt32(b, static_cast<int>(records));
    for (std::size_t i = 0; i < records; ++i) {
      test::putInt32(b, static_cast<int>(i));
      b.resize(b.size() + size - 4, static_cast<std::uint8_t>(i * 7 + 1));
    }
    b.insert(b.end(), {0xEE, 0xEE, 0xEE});
    return b;
  }

  std::vector<std::string> texts() const {
    std::vector<std::string> t(layout.editedRows().size());
    t[0] = "4";
    return t;
  }

  Bytes record() const {
    Bytes r(size, 0);
    EXPECT_FALSE(textsToRecord(layout, texts(), r));
    return r;
  }

  std::vector<int> keysOf(const Bytes& table) const {
    std::vector<int> k;
    for (std::size_t at = 4; at + size <= table.size(); at += size) {
      k.push_back(test::int32At(table, at));
    }
    return k;
  }

  // A batch writes the record at index, the one after it and every third
  // record from there on: records next to each other and apart. In a large
  // table it writes every record from index, more than one write takes
  // (4 MiB: 804 records of 5212 bytes).
  std::vector<std::size_t> batch(const StepCase& c) const {
    const std::size_t apart = c.records > 100 ? 1 : 3;
    std::vector<std::size_t> indexes;
    for (std::size_t i = c.index; i < c.records; i += (i == c.index ? 1 : apart))
      indexes.push_back(i);
    return indexes;
  }

  // The table the operation starts from: for an Undelete, the numbered
  // table once its record at index was deleted.
  Bytes start(const StepCase& c) const {
    Bytes table = numbered(c.records);
    if (c.operation != Operation::Undelete) return table;
    return after({"", c.layout, Operation::Delete, c.records, c.index}, table);
  }

  // The table after the operation ran without a fault.
  Bytes after(const StepCase& c, const Bytes& before) const {
    if (c.operation == Operation::Undelete) {
      Bytes whole = numbered(c.records);
      whole.resize(4 + c.records * size);  // the Delete cut the stray bytes
      return whole;
    }
    const Bytes r = record();
    Bytes out = before;
    const auto at = static_cast<std::ptrdiff_t>(4 + c.index * size);
    if (c.operation == Operation::Save) {
      std::copy(r.begin(), r.end(), out.begin() + at);
      return out;
    }
    if (c.operation == Operation::Batch) {
      for (std::size_t i : batch(c)) {
        std::copy(r.begin(), r.end(), out.begin() + static_cast<std::ptrdiff_t>(4 + i * size));
      }
      return out;
    }
    out.resize(4 + c.records * size);  // the stray bytes go
    std::size_t count = c.records;
    if (c.operation == Operation::Add) {
      out.insert(out.end(), r.begin(), r.end());
      ++count;
    } else {
      out.erase(out.begin() + at, out.begin() + at + static_cast<std::ptrdiff_t>(size));
      --count;
    }
    Bytes header;
    test::putInt32(header, static_cast<int>(count));
    std::copy(header.begin(), header.end(), out.begin());
    return out;
  }

  OpResult run(TableSession& session, const StepCase& c) const {
    switch (c.operation) {
      case Operation::Add:
        return session.add(texts());
      case Operation::Save:
        return session.save(texts());
      case Operation::Delete:
        return session.remove();
      case Operation::Batch: {
        std::vector<RecordWrite> writes;
        for (std::size_t i : batch(c)) writes.push_back({i, record()});
        return session.writeRecords(std::move(writes));
      }
      case Operation::Undelete:
        return session.undo();
    }
    return {};
  }
};

// A session on the disk, failing as the plan says.
bool openOnDisk(TableSession& session, test::MemoryDisk& disk, test::FaultPlan* plan,
                Listing listing = Listing::Records) {
  return session.open(std::make_unique<MemoryFile>(&disk.table, plan, &disk.tableStates),
                      std::make_unique<test::MemoryJournalPlace>(&disk, plan), listing);
}

// What a session knows of its records: their keys when it lists them, else
// their count.
void expectFollows(const TableSession& session, Listing listing, const std::vector<int>& keysOf) {
  EXPECT_EQ(session.count(), keysOf.size());
  if (listing == Listing::Records) {
    EXPECT_EQ(keys(session), keysOf);
  }
}

class EveryStep : public ::testing::TestWithParam<StepCase> {};

TEST_P(EveryStep, LeavesTheOldOrTheNewTableAsReported) {
  const StepCase& c = GetParam();
  const StepTable t(c.layout());
  const Bytes before = t.start(c);
  const Bytes after = t.after(c, before);
  auto which = [&](const Bytes& table) {
    return table == after ? "the new table" : table == before ? "the old table" : "torn";
  };
  // The next open after a power cut now, on each disk the cut may leave.
  auto powerCut = [&](const test::MemoryDisk& disk, bool mayBeOld, bool mayBeNew) {
    disk.afterPowerCut([&](test::MemoryDisk& cut) {
      TableSession next(t.layout);
      ASSERT_TRUE(openOnDisk(next, cut, nullptr));
      EXPECT_FALSE(cut.journalExists);
      EXPECT_TRUE((mayBeOld && cut.table == before) || (mayBeNew && cut.table == after))
          << "power cut: " << which(cut.table);
    });
  };
  for (bool crash : {false, true}) {
    for (int step = 1;; ++step) {
      SCOPED_TRACE(testing::Message() << (crash ? "killed at call " : "failure at call ") << step);
      const bool undelete = c.operation == Operation::Undelete;
      test::MemoryDisk disk = test::MemoryDisk::holding(undelete ? t.numbered(c.records) : before);
      test::FaultPlan plan;
      TableSession session(t.layout);
      ASSERT_TRUE(openOnDisk(session, disk, &plan, c.listing));
      if (c.records > 0) {
        ASSERT_TRUE(session.select(c.index));
      }
      if (undelete) {  // the Delete to take back, without faults
        ASSERT_EQ(session.remove().outcome, Outcome::Done);
        ASSERT_TRUE(disk.table == before);
      }
      plan.failAt = plan.calls + step;
      plan.crash = crash;
      const OpResult r = t.run(session, c);
      if (!plan.reached()) {
        EXPECT_EQ(r.outcome, Outcome::Done);
        EXPECT_TRUE(disk.table == after);
        powerCut(disk, false, true);  // what was reported done is on the disk for good
        break;                        // every call has had its fault
      }
      const bool done = r.outcome == Outcome::Done;
      if (!done) {
        EXPECT_EQ(r.outcome, Outcome::Failed);
        ASSERT_NE(r.fileFailure(), nullptr) << r;
        EXPECT_EQ(r.fileFailure()->error, EIO);
      }
      if (!crash) {
        // The process lives on: the file is already what was reported, and
        // the session's list follows it.
        EXPECT_TRUE(disk.table == (done ? after : before));
        expectFollows(session, c.listing, t.keysOf(done ? after : before));
      }
      // A failure reported is put back for good. A success after a failing
      // call may still go back to the old table: the journal's removal is
      // the commit, and a folder sync that failed leaves it unsure.
      powerCut(disk, true, crash || done);

      TableSession next(t.layout);
      ASSERT_TRUE(openOnDisk(next, disk, nullptr));
      EXPECT_FALSE(disk.journalExists);
      EXPECT_TRUE(disk.table == (done ? after : before)) << which(disk.table);
      EXPECT_EQ(keys(next), t.keysOf(disk.table));

      if (!crash && !done && session.hasFile()) {
        // A stale list would make this Add write over the wrong place.
        next.close();
        ASSERT_EQ(session.add(t.texts()).outcome, Outcome::Done);
        EXPECT_TRUE(disk.table ==
                    t.after({"", c.layout, Operation::Add, t.keysOf(before).size(), 0}, before));
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    AddSaveDelete, EveryStep,
    ::testing::Values(
        StepCase{"AddToEmpty", test::pairLayout, Operation::Add, 0, 0},
        StepCase{"Add", test::pairLayout, Operation::Add, 3, 0},
        StepCase{"Save", test::pairLayout, Operation::Save, 3, 1},
        StepCase{"DeleteFirst", test::pairLayout, Operation::Delete, 3, 0},
        StepCase{"DeleteLast", test::pairLayout, Operation::Delete, 3, 2},
        StepCase{"DeleteOnly", test::pairLayout, Operation::Delete, 1, 0},
        StepCase{"Batch", test::pairLayout, Operation::Batch, 9, 1},
        // more records next to each other than one write takes
        StepCase{"LargeBatch", test::wideLayout, Operation::Batch, 900, 2},
        // a tail of 894 records of 5212 bytes (4.66 MB), moved in several pieces
        StepCase{"DeleteLargeTail", test::wideLayout, Operation::Delete, 900, 5},
        // as tblcli opens: the count alone
        StepCase{"AddCountOnly", test::pairLayout, Operation::Add, 3, 0, Listing::CountOnly},
        StepCase{"SaveCountOnly", test::pairLayout, Operation::Save, 3, 1, Listing::CountOnly},
        StepCase{"DeleteFirstCountOnly", test::pairLayout, Operation::Delete, 3, 0,
                 Listing::CountOnly},
        StepCase{"BatchCountOnly", test::pairLayout, Operation::Batch, 9, 1, Listing::CountOnly},
        // an undone Delete: the record back in the middle, the tail moved up
        StepCase{"UndeleteMiddle", test::pairLayout, Operation::Undelete, 4, 1},
        StepCase{"UndeleteLast", test::pairLayout, Operation::Undelete, 3, 2},
        StepCase{"UndeleteLargeTail", test::wideLayout, Operation::Undelete, 900, 5}),
    [](const ::testing::TestParamInfo<StepCase>& param) { return std::string(param.param.name); });

// A read that fails at open, be it the count's, the first piece of records
// or a later one, leaves no file and no record listed: not the records of
// the pieces read before it.
TEST(SessionFailure, OpenThatCannotReadTheRecordsHasNoFile) {
  const auto size = static_cast<std::size_t>(test::wideLayout().recordSize);
  std::vector<test::Record> records;
  for (std::size_t i = 0; i < 2 * kRecordChunkSize / size + 1; ++i) {
    records.push_back(test::Record(size).i32(0, static_cast<int>(i)));
  }
  Bytes content = test::tableFile(records);
  {
    auto file = std::make_unique<MemoryFile>(&content);
    MemoryFile* reads = file.get();
    TableSession session(test::wideLayout());
    ASSERT_TRUE(session.open(std::move(file), std::make_unique<test::MemoryJournalPlace>()));
    ASSERT_EQ(reads->calls(Op::Read), 5);  // the count, three pieces, the record shown
  }
  {
    // Counting alone reads the count header and no record.
    auto file = std::make_unique<MemoryFile>(&content);
    MemoryFile* reads = file.get();
    TableSession session(test::wideLayout());
    ASSERT_TRUE(session.open(std::move(file), std::make_unique<test::MemoryJournalPlace>(),
                             Listing::CountOnly));
    EXPECT_EQ(reads->calls(Op::Read), 1);
    EXPECT_EQ(session.count(), records.size());
    EXPECT_FALSE(session.selection());
    EXPECT_TRUE(session.list().empty());
    ASSERT_TRUE(session.select(records.size() - 1));
    EXPECT_EQ(session.texts()[0], std::to_string(records.size() - 1));
    EXPECT_FALSE(session.select(records.size()));
  }
  for (int failingRead : {1, 2, 4}) {  // the count, the first piece, the last of three
    SCOPED_TRACE(testing::Message() << "read " << failingRead << " fails");
    auto file = std::make_unique<MemoryFile>(&content);
    file->failAt(Op::Read, failingRead);
    TableSession session(test::wideLayout());
    EXPECT_FALSE(session.open(std::move(file), std::make_unique<test::MemoryJournalPlace>()));
    EXPECT_FALSE(session.hasFile());
    EXPECT_EQ(session.count(), 0u);
    EXPECT_EQ(session.openFailure().problem, OpenProblem::Unreadable);
    EXPECT_EQ(session.openFailure().step, OpenStep::LoadRecords);
    EXPECT_EQ(session.openFailure().cause, (FileFailure{FileStep::ReadRecords, EIO}));
    EXPECT_EQ(session.add({"1", "1"}).outcome, Outcome::Nothing);
  }
}

#ifndef _WIN32
// A real failure from the system: the file-size limit stops Add's extension.
TEST(SessionFailure, FileSizeLimitFailsAdd) {
  test::TempDir dir;
  std::string p = dir.file("Pair.tbl");
  const Bytes original = pairFile({{1, 10}});
  test::writeFile(p, original);
  TableSession session(test::pairLayout());
  ASSERT_TRUE(session.open(p));

  struct rlimit saved {};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
  auto* previous = ::signal(SIGXFSZ, SIG_IGN);
  struct rlimit tight = saved;
  tight.rlim_cur = original.size();
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &tight), 0);
  OpResult r = session.add({"2", "20"});
  ::setrlimit(RLIMIT_FSIZE, &saved);
  ::signal(SIGXFSZ, previous);

  EXPECT_EQ(r.outcome, Outcome::Failed);
  ASSERT_NE(r.fileFailure(), nullptr) << r;
  EXPECT_EQ(r.fileFailure()->error, EFBIG);
  EXPECT_EQ(test::readFile(p), original);
  EXPECT_EQ(session.count(), 1u);
}
#endif

// Open reads the records a piece of whole records at a time: a table of
// several pieces, of records whose size does not divide a piece, lists
// every record as it stands and leaves out an unfinished last one.
TEST(SessionOpen, ListsEveryRecordOfATableOfSeveralReads) {
  const auto size = static_cast<std::size_t>(test::wideLayout().recordSize);
  const std::size_t count = 3 * kRecordChunkSize / size + 1;
  ASSERT_NE(kRecordChunkSize % size, 0u);
  std::vector<test::Record> records;
  std::vector<int> keysWritten;
  std::vector<std::string> namesWritten;
  for (std::size_t i = 0; i < count; ++i) {
    keysWritten.push_back(1000 + static_cast<int>(i));
    namesWritten.push_back("n" + std::to_string(i));
    records.push_back(test::Record(size).i32(0, keysWritten.back()).raw(4, namesWritten.back()));
  }
  Bytes content = test::tableFile(records, {}, "unfinished");
  TableSession session(test::wideLayout());
  ASSERT_TRUE(session.open(std::make_unique<MemoryFile>(&content),
                           std::make_unique<test::MemoryJournalPlace>()));
  EXPECT_EQ(keys(session), keysWritten);
  std::vector<std::string> names;
  for (std::size_t i = 0; i < session.count(); ++i) names.push_back(session.list().text(i));
  EXPECT_EQ(names, namesWritten);
}

TEST(SessionOpen, RefusesWhatIsNotAWritableRegularTable) {
  test::TempDir dir;
  std::string big = dir.file("big.tbl");
  test::writeFile(big, {});
  std::filesystem::resize_file(test::fsPath(big), std::uintmax_t{1} << 31);  // sparse
  std::vector<std::string> cases = {dir.file("missing.tbl"), dir.path(), big};
#ifndef _WIN32
  std::string fifo = dir.file("fifo.tbl");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  cases.push_back(fifo);
#endif
  for (const auto& p : cases) {
    SCOPED_TRACE(p);
    TableSession session(test::pairLayout());
    EXPECT_FALSE(session.open(p, OpenMode::ReadWrite));
    EXPECT_NE(session.openFailure().problem, OpenProblem::None);
    EXPECT_EQ(session.openFailure().path, p);
    EXPECT_FALSE(session.hasFile());
  }
}

TEST(SessionOpen, KeepsOtherWritersOutButLetsReadersIn) {
  test::TempDir dir;
  std::string p = dir.file("Pair.tbl");
  test::writeFile(p, pairFile({{1, 10}}));
  TableSession writer(test::pairLayout());
  ASSERT_TRUE(writer.open(p));

  TableSession second(test::pairLayout());
  EXPECT_FALSE(second.open(p, OpenMode::ReadWrite));
  EXPECT_EQ(second.openFailure().problem, OpenProblem::HeldByWriter);
  EXPECT_EQ(second.openFailure().step, OpenStep::HeldByWriter) << second.openFailure();

  TableSession reader(test::pairLayout());
  EXPECT_TRUE(reader.open(p, OpenMode::ReadOnly));
  EXPECT_EQ(reader.count(), 1u);

  writer.close();
  EXPECT_TRUE(second.open(p));
}

}  // namespace
}  // namespace tbl
