/*
 * Tests a table by doing in memory what opening and saving it would do: each record is turned into
 * its box texts, the texts are turned back into bytes, and the two byte sequences are compared.
 * The command sends a folder to the rules check and reads a single file whole, then hands the
 * image to Checker. Checker looks at the file's shape first, then goes through the records in step
 * with the repeated keys. Findings are not collected: each goes at once to a callback that writes
 * it as text or JSON and notes that there was one, which decides the exit status.
 */
#include "cmd_check.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cstring>
#include <limits>
#include <ostream>

#include "cmd_rules.h"
#include "cmd_rules_options.h"
#include "command.h"
#include "counted.h"
#include "cp936.h"
#include "failure_words.h"
#include "field_codec.h"
#include "field_words.h"
#include "folder_tables.h"
#include "hex_digits.h"
#include "record_codec.h"
#include "table_choice.h"
#include "table_read.h"
#include "text_escape.h"
#include "value_index.h"

namespace tbl::cli {
namespace {

using Kind = Finding::Kind;

// High digit first: 0x41 gives "41". The second call passes the whole byte and relies on
// hex::digit using its low four bits.
std::string hexByte(std::uint8_t b) {
  return {hex::digit(b >> 4), hex::digit(b)};
}

// One run over one image. It holds references to the layout, the image and the callback, so all
// three must outlive it. rebuilt_ and skip_ are allocated once and reused, so checkRecord has to
// reset both for each record it compares.
class Checker {
 public:
  Checker(const TableLayout& layout, const TableImage& image, const FindingSink& found)
      : found_(found),
        layout_(layout),
        image_(image),
        rows_(layout.editedRows()),
        rebuilt_(image.recordSize),
        skip_(layout.rows.size()),
        integersOnly_(std::all_of(layout.rows.begin(), layout.rows.end(), [](const FieldRow& r) {
          // A single row that has no box, holds text or has a fixed value turns the shortcut off
          // for the whole table.
          return !r.box.empty() && isInteger(r.kind) && !r.fixed;
        })) {}

  void run() {
    checkFile();
    // Records in order, a repeated key reported before the record's own
    // findings. The repeats come in record order, so they are taken in step.
    const FieldRow* keyRow = layout_.rowAt(0);
    const std::size_t n = image_.count();
    std::size_t done = 0;
    // Checks the records from done up to, but not including, end. done survives between calls, so
    // no record is checked twice. With keys 7, 8, 7, 9, 8 the first repeat is record 2: records 0
    // and 1 are checked, then the repeat is reported. The next is record 4: records 2 and 3 are
    // checked first, and the last call below takes record 4.
    const auto checkUpTo = [&](std::size_t end) {
      if (integersOnly_) {
        done = end;  // nothing in a record of integer boxes alone to find
        return;
      }
      for (; done < end; ++done) checkRecord(done);
    };
    rules::eachRepeat(
        n, [&](std::size_t i) { return image_.key(i); },
        [&](std::size_t i, std::size_t first) {
          checkUpTo(i);
          add(Kind::DuplicateKey, i, keyRow, image_.offsetOf(i),
              "key " + std::to_string(image_.key(i)) + " is also the key of record " +
                  std::to_string(first));
        });
    // The records from the last repeat on, or all of them when no key repeats.
    checkUpTo(n);
  }

 private:
  // The Finding exists only during the call, so a callback that wants to keep one must copy it.
  void add(Kind kind, std::optional<std::size_t> record, const FieldRow* row, std::size_t offset,
           std::string message) {
    found_(Finding{kind, record, row, offset, std::move(message)});
  }

  void checkFile() {
    const std::size_t length = image_.bytes.size();
    // An empty file is not reported as short; it goes on to the shape checks below.
    if (length > 0 && static_cast<std::int64_t>(length) < format::kHeaderSize) {
      add(Kind::ShortFile, std::nullopt, nullptr, 0,
          "too short for the " + std::to_string(format::kHeaderSize) +
              "-byte count header: " + std::to_string(length) + " bytes long");
      // Ends the file's own checks only; run() still goes on to the records the image counts.
      return;
    }
    const TableShape shape = image_.shape();
    if (shape.headerDisagrees()) {
      add(Kind::CountHeader, std::nullopt, nullptr, 0,
          "the count header says " + std::to_string(*shape.header) + ", the file's length holds " +
              counted(static_cast<std::size_t>(shape.records), "record"));
    }
    // Independent of the header check, so one file can give both findings. A length of 1007 with 7
    // stray bytes puts the first of them at byte 1000.
    if (shape.strayBytes > 0) {
      const std::size_t at = length - static_cast<std::size_t>(shape.strayBytes);
      add(Kind::StrayBytes, std::nullopt, nullptr, at,
          "stray bytes after the last whole record: " + std::to_string(shape.strayBytes) +
              ", from byte " + std::to_string(at) + "; the next Add or Delete cuts them off");
    }
  }

  // Reports what is wrong with single texts first, then rebuilds the record from its texts and
  // compares. texts and rows_ run in parallel: texts[b] is what the box of rows_[b] shows.
  void checkRecord(std::size_t i) {
    // Every byte in an integer box: its decimal text gives the same bytes
    // back, so Save would write the record as it is.
    if (integersOnly_) return;
    const auto record = image_.record(i);
    const std::size_t base = image_.offsetOf(i);

    // What each box shows, and what the box cannot show as it is.
    std::vector<std::string> texts = recordToTexts(layout_, record);
    std::fill(skip_.begin(), skip_.end(), false);
    for (std::size_t b = 0; b < rows_.size(); ++b) {
      const FieldRow& row = *rows_[b];
      if (isInteger(row.kind)) continue;
      const auto field =
          record.subspan(static_cast<std::size_t>(row.offset), static_cast<std::size_t>(row.width));
      const std::string_view bytes = textBytes(field);
      if (!cp936::isValid(bytes)) {
        add(Kind::InvalidText, i, &row, base + static_cast<std::size_t>(row.offset),
            "bytes that are not valid code page 936: " + escapeText(texts[b]));
      }
      // No zero byte was found when the text is as long as its field. This is tested apart from
      // the code page, so one box can give both findings.
      if (bytes.size() == field.size()) {
        add(Kind::Unterminated, i, &row, base + static_cast<std::size_t>(row.offset),
            "the text fills all " + std::to_string(row.width) + " bytes with no zero byte");
        // Reported above; build the rest of the record without it.
        texts[b].clear();
        // The cleared text no longer matches the field, which would be reported again as hidden
        // bytes. skip_ counts all layout rows while b counts only boxes, hence the index from the
        // row's address; it holds only while rows_ points into layout_.rows.
        skip_[static_cast<std::size_t>(&row - layout_.rows.data())] = true;
      }
    }

    // What Save would write from those texts, against the bytes there.
    std::fill(rebuilt_.begin(), rebuilt_.end(), 0);
    // The buffer was zeroed just before so that nothing of the preceding record can stay in it.
    // After a refusal there is no complete record to compare, so the check of this one ends here.
    if (auto refusal = textsToRecord(layout_, texts, rebuilt_)) {
      add(Kind::Refused, i, nullptr, base,
          "Save would refuse the record as it stands: " + describe(*refusal));
      return;
    }
    // Settles an unchanged record with one comparison; the rows are walked only to find where a
    // difference lies.
    if (std::memcmp(rebuilt_.data(), record.data(), record.size()) == 0) return;
    for (std::size_t r = 0; r < layout_.rows.size(); ++r) {
      if (!skip_[r]) compareRow(i, layout_.rows[r], record);
    }
  }

  // Gives at most one finding per row, placed at its first differing byte. For a text at offset 4
  // and width 16 holding "abc", a zero byte and a stray non-zero byte at 9, first is 9 and
  // differing 1; in a record starting at file byte 1000 the finding's offset is 1009.
  void compareRow(std::size_t i, const FieldRow& row, std::span<const std::uint8_t> record) {
    const auto begin = static_cast<std::size_t>(row.offset);
    const auto end = begin + static_cast<std::size_t>(row.width);
    std::size_t first = end;
    std::size_t differing = 0;
    for (std::size_t k = begin; k < end; ++k) {
      if (record[k] == rebuilt_[k]) continue;
      first = std::min(first, k);
      ++differing;
    }
    if (differing == 0) return;
    const std::size_t at = image_.offsetOf(i) + first;
    // A text that reaches this point has a zero byte, since a full field was marked in skip_.
    if (!row.box.empty() && !isInteger(row.kind)) {
      add(Kind::HiddenBytes, i, &row, at,
          "non-zero bytes after the text's zero byte: " + std::to_string(differing) +
              "; Save clears them");
      return;
    }
    std::string message;
    // A number without a box is clearer as two values than as bytes. Other rows get the count and
    // the first differing byte, whose position in the message counts from the record's start,
    // while the finding's offset counts from the file's.
    if (row.box.empty() && isInteger(row.kind)) {
      message = "holds " + fieldText(row, record) + "; Save writes " + fieldText(row, rebuilt_);
    } else {
      message = std::to_string(differing) + " of its " + std::to_string(row.width) +
                " bytes differ from what Save writes; the first, at byte " + std::to_string(first) +
                " of the record, holds " + hexByte(record[first]) + ", Save writes " +
                hexByte(rebuilt_[first]);
    }
    add(Kind::HiddenBytes, i, &row, at, std::move(message));
  }

  const FindingSink& found_;
  const TableLayout& layout_;
  const TableImage& image_;
  std::vector<const FieldRow*> rows_;
  std::vector<std::uint8_t> rebuilt_;
  std::vector<bool> skip_;  // per layout row: already reported, not compared
  bool integersOnly_;       // no text, no fixed value, no byte outside a box
};

}  // namespace

// These words are the "kind" values in the JSON output, so changing one changes what its readers
// see. The switch has no default, which lets a compiler warn when a new kind has no word.
std::string_view kindName(Finding::Kind kind) {
  switch (kind) {
    case Kind::ShortFile:
      return "short-file";
    case Kind::CountHeader:
      return "count-header";
    case Kind::StrayBytes:
      return "stray-bytes";
    case Kind::DuplicateKey:
      return "duplicate-key";
    case Kind::Unterminated:
      return "unterminated-text";
    case Kind::InvalidText:
      return "invalid-code-page-936";
    case Kind::HiddenBytes:
      return "hidden-bytes";
    case Kind::Refused:
      return "refused";
  }
  return "";
}

// A row without a box gives null for box and caption but still its field_offset, which is then
// what identifies it. field_offset counts from the record's start, offset from the file's.
void addFindingFields(const Finding& f, JsonFields& fields) {
  const bool box = f.row && !f.row->box.empty();
  fields.text("kind", kindName(f.kind))
      .numberOrNull("record", f.record)
      .textOrNull("box", box ? std::optional<std::string_view>(f.row->box) : std::nullopt)
      .textOrNull("caption", box ? std::optional<std::string_view>(f.row->caption) : std::nullopt)
      .numberOrNull("field_offset", f.row ? std::optional<int>(f.row->offset) : std::nullopt)
      .number("offset", static_cast<std::int64_t>(f.offset))
      .text("message", f.message);
}

void printFindingLine(const Finding& f, std::ostream& out) {
  if (!f.record) {
    out << "file: " << f.message << '\n';
    return;
  }
  out << "record " << *f.record;
  if (f.row) out << ", " << fieldName(*f.row);
  out << ": " << f.message << '\n';
}

void checkTable(const TableLayout& layout, const TableImage& image, const FindingSink& found) {
  Checker(layout, image, found).run();
}

// A file that cannot be read leaves out untouched, so no half-begun JSON document appears.
int runCheck(const TableLayout& layout, const std::string& path, bool json, std::ostream& out,
             std::ostream& err) {
  OpenFailure failure;
  const auto image = readWholeTable(path, layout, failure);
  if (!image) {
    err << "tblcli: cannot open " << describe(failure) << '\n';
    return kCannotOpen;
  }
  // Each finding is written as it is found.
  bool any = false;
  if (json) {
    JsonFields head(2);
    head.text("file", path)
        .text("table", layout.fileName)
        .number("records", static_cast<std::int64_t>(image->count()));
    JsonFindings doc(out, head);
    checkTable(layout, *image, [&](const Finding& f) {
      JsonFields fields(6);
      addFindingFields(f, fields);
      doc.add(fields);
      any = true;
    });
    // Needed even when nothing was added: JSON output has no "no findings" line, only a finished
    // document.
    doc.finish();
  } else {
    checkTable(layout, *image, [&](const Finding& f) {
      printFindingLine(f, out);
      any = true;
    });
    if (!any) out << "no findings\n";
  }
  return any ? kFailed : kOk;
}

namespace {

class CheckCommand final : public Command {
 public:
  CheckCommand()
      : Command({"check", kChecks,
                 "Report what the editor would not keep, cannot show or does not expect, by "
                 "record and box: a count header that disagrees with the length, stray bytes "
                 "after the last record, repeated keys, texts with no zero byte, bytes that are "
                 "not code page 936, bytes that Save would change although no box shows them. "
                 "Given a FOLDER: every table file in it, and every rule of its tblrules.toml "
                 "(references, ranges, sets, unique and required boxes)",
                 "0 no findings ('no findings' printed), with a FOLDER no error (warnings are "
                 "printed); 1 findings; 2 also a rules file that cannot be used "
                 "(FILE:LINE:COLUMN named)"}) {}

  void addOptions(CLI::App& command, SharedOptions& shared) override {
    command.add_option("FILE", file_, "The table file, or a folder of table files")->required();
    addTableOption(command, shared);
    // Other values are rejected while parsing, so run() may treat whatever is not "json" as text.
    command.add_option("--format", format_, "text (default) or json")
        ->check(CLI::IsMember({"text", "json"}).description(""))
        ->type_name("text|json");
    addRulesOption(command, folder_);
  }

  int run(const SharedOptions& shared, std::ostream& out, std::ostream& err) override {
    const bool json = format_ == "json";
    // What the path is on disk decides between the two checks. A folder holds several tables, so
    // one --table name cannot apply to it and is refused as wrong usage.
    if (isFolder(file_)) {
      if (!shared.table.empty()) throw UsageError{"--table names one file's table, not a folder's"};
      return runCheckFolder(file_, folder_.rules, json, out, err);
    }
    return runCheck(resolveTable(shared.table, file_), file_, json, out, err);
  }

 private:
  std::string file_;
  // Stays "text" when --format is not given.
  std::string format_ = "text";
  FolderRequest folder_;
};

}  // namespace

std::unique_ptr<Command> makeCheckCommand() {
  return std::make_unique<CheckCommand>();
}

}  // namespace tbl::cli
