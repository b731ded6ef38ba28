// Random files and random operations on every table, checked byte for byte
// against a plain model of the file written here from the file format
// alone: records after the count, record i at 4 + i * R, the length cut to
// whole records by Add and Delete, the count written by both.
#include <gtest/gtest.h>

#include <random>

#include "catalogue.h"
#include "cli_run.h"

namespace tbl::cli {
namespace {

using test::Bytes;

// Texts whose code page 936 bytes are known.
struct Sample {
  const char* typed;
  Bytes bytes;
};
const Sample kSamples[] = {
    {"青铜剑", {0xC7, 0xE0, 0xCD, 0xAD, 0xBD, 0xA3}},
    {"中文", {0xD6, 0xD0, 0xCE, 0xC4}},
    {"编号", {0xB1, 0xE0, 0xBA, 0xC5}},
    {"+15%", {'+', '1', '5', '%'}},
    {"a\\tb", {'a', '\t', 'b'}},
    {"line1\\r\\nline2", {'l', 'i', 'n', 'e', '1', '\r', '\n', 'l', 'i', 'n', 'e', '2'}},
    {"\\x81\\x20", {0x81, 0x20}},
    {"", {}},
};

void putLittleEndian(Bytes& b, std::size_t at, std::uint64_t v, int width) {
  for (int i = 0; i < width; ++i)
    b[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
}

class Model {
 public:
  Model(const TableLayout& layout, std::mt19937& rng) : layout_(layout), rng_(rng) {}

  // A random file: some records (text fields mostly ended by a zero), stray
  // bytes, and a count header that may lie.
  Bytes randomFile() {
    const std::size_t r = static_cast<std::size_t>(layout_.recordSize);
    Bytes b;
    if (rng_() % 8 == 0) {
      b.resize(rng_() % 4);  // shorter than the count
      for (auto& x : b) x = static_cast<std::uint8_t>(rng_());
      return b;
    }
    const std::size_t n = rng_() % 5;
    b.resize(4 + n * r + (rng_() % 3 == 0 ? rng_() % r : 0));
    for (auto& x : b) x = static_cast<std::uint8_t>(rng_());
    for (std::size_t i = 0; i < n; ++i) {
      for (const FieldRow& row : layout_.rows) {
        if (row.kind != FieldKind::Text || rng_() % 10 == 0) continue;
        b[4 + i * r + static_cast<std::size_t>(row.offset) +
          rng_() % static_cast<std::size_t>(row.width)] = 0;
      }
    }
    return b;
  }

  // Random BOX=TEXT assignments and the bytes each stores.
  struct Assignment {
    std::string arg;
    const FieldRow* row;
    Bytes bytes;  // the field's bytes once stored
  };
  std::vector<Assignment> randomAssignments() {
    std::vector<Assignment> result;
    for (const FieldRow* row : layout_.editedRows()) {
      if (rng_() % 3 != 0) continue;
      Assignment a{std::string(row->box) + "=", row,
                   Bytes(static_cast<std::size_t>(row->width), 0)};
      if (row->kind == FieldKind::Text) {
        const Sample& s = kSamples[rng_() % std::size(kSamples)];
        if (s.bytes.size() + 1 > a.bytes.size()) continue;
        a.arg += s.typed;
        std::copy(s.bytes.begin(), s.bytes.end(), a.bytes.begin());
      } else {
        const auto v = static_cast<std::int64_t>(std::uniform_int_distribution<std::int64_t>(
            row->kind == FieldKind::Int32 ? INT32_MIN : INT64_MIN,
            row->kind == FieldKind::Int32 ? INT32_MAX : INT64_MAX)(rng_));
        a.arg += std::to_string(v);
        putLittleEndian(a.bytes, 0, static_cast<std::uint64_t>(v), row->width);
      }
      result.push_back(std::move(a));
    }
    return result;
  }

  // The record a box-by-box rebuild makes of `shown`, with the assignments
  // applied. Without a record
  // shown every box is empty: integers take their defaults.
  std::optional<Bytes> rebuild(const std::optional<Bytes>& shownRecord,
                               const std::vector<Assignment>& assigned) const {
    Bytes record(static_cast<std::size_t>(layout_.recordSize), 0);
    const Bytes& shown = shownRecord ? *shownRecord : record;
    for (const FieldRow& row : layout_.rows) {
      const auto at = static_cast<std::size_t>(row.offset);
      const auto width = static_cast<std::size_t>(row.width);
      auto it = std::find_if(assigned.begin(), assigned.end(),
                             [&](const Assignment& a) { return a.row == &row; });
      if (it != assigned.end()) {
        std::copy(it->bytes.begin(), it->bytes.end(),
                  record.begin() + static_cast<std::ptrdiff_t>(at));
      } else if (!row.box.empty()) {
        if (row.kind != FieldKind::Text && !shownRecord) {
          putLittleEndian(record, at, static_cast<std::uint64_t>(row.parseDefault), row.width);
          continue;
        }
        if (row.kind != FieldKind::Text) {
          std::copy_n(shown.begin() + static_cast<std::ptrdiff_t>(at), width,
                      record.begin() + static_cast<std::ptrdiff_t>(at));
          continue;
        }
        std::size_t n = 0;
        while (n < width && shown[at + n] != 0) ++n;
        // A text filling its field with no zero goes back whole while untouched.
        std::copy_n(shown.begin() + static_cast<std::ptrdiff_t>(at), n,
                    record.begin() + static_cast<std::ptrdiff_t>(at));
      } else if (row.fixed) {
        if (row.kind == FieldKind::Text) {
          std::copy(row.fixed->begin(), row.fixed->end(),
                    record.begin() + static_cast<std::ptrdiff_t>(at));
        } else {
          putLittleEndian(record, at,
                          static_cast<std::uint64_t>(std::stoll(std::string(*row.fixed))),
                          row.width);
        }
      }
    }
    return record;
  }

 private:
  const TableLayout& layout_;
  std::mt19937& rng_;
};

TEST(TblcliRandom, EveryTableByteForByte) {
  std::mt19937 rng(7);
  test::TempDir dir;
  for (const TableLayout* layout : catalogue()) {
    SCOPED_TRACE(std::string(layout->fileName));
    const std::size_t r = static_cast<std::size_t>(layout->recordSize);
    Model model(*layout, rng);
    for (int round = 0; round < 3; ++round) {
      const std::string path = dir.file(std::string(layout->fileName));
      Bytes file = model.randomFile();
      test::writeFile(path, file);
      for (int step = 0; step < 12; ++step) {
        const std::size_t count = file.size() >= 4 ? (file.size() - 4) / r : 0;
        const std::size_t index = rng() % (count + 2);  // sometimes not a record
        const int op = static_cast<int>(rng() % 3);
        auto assigned = model.randomAssignments();
        std::vector<std::string> args;
        int expectedCode = kOk;
        Bytes expected = file;

        if (op == 0) {  // add: every unnamed box empty
          args = {"add", path};
          Bytes record = *model.rebuild(std::nullopt, assigned);
          expected.resize(4 + count * r);
          expected.insert(expected.end(), record.begin(), record.end());
          if (expected.size() < 4) expected.resize(4);
          putLittleEndian(expected, 0, count + 1, 4);
        } else if (index >= count) {
          args = {op == 1 ? "save" : "delete", path, std::to_string(index)};
          expectedCode = kUsage;
        } else if (op == 1) {  // save: the record as shown, named boxes replaced
          args = {"save", path, std::to_string(index)};
          // Every other time the other boxes are named too, with the texts
          // show prints for them: given back, they keep the record's bytes.
          if (rng() % 2 == 0) {
            for (const std::string& line :
                 test::lines(test::tblcli({"show", path, std::to_string(index)}).out)) {
              const auto tab = line.find('\t');
              const std::string box = line.substr(0, tab);
              if (std::none_of(assigned.begin(), assigned.end(),
                               [&](const auto& a) { return a.row->box == box; })) {
                args.push_back(box + "=" + line.substr(line.find('\t', tab + 1) + 1));
              }
            }
          }
          Bytes shown(file.begin() + static_cast<std::ptrdiff_t>(4 + index * r),
                      file.begin() + static_cast<std::ptrdiff_t>(4 + (index + 1) * r));
          if (auto record = model.rebuild(shown, assigned)) {
            std::copy(record->begin(), record->end(),
                      expected.begin() + static_cast<std::ptrdiff_t>(4 + index * r));
          } else {
            expectedCode = kFailed;
          }
        } else {  // delete
          args = {"delete", path, std::to_string(index)};
          expected.erase(expected.begin() + static_cast<std::ptrdiff_t>(4 + index * r),
                         expected.begin() + static_cast<std::ptrdiff_t>(4 + (index + 1) * r));
          expected.resize(4 + (count - 1) * r);
          putLittleEndian(expected, 0, count - 1, 4);
        }
        if (op != 2) {
          for (const auto& a : assigned) args.push_back(a.arg);
        }
        SCOPED_TRACE(testing::PrintToString(args));
        ASSERT_EQ(test::tblcli(args).code, expectedCode);
        file = test::readFile(path);
        ASSERT_TRUE(file == expected);
      }
    }
  }
}

}  // namespace
}  // namespace tbl::cli
