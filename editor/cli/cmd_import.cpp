// tblcli import: records built from CSV or JSON rows exactly as Add builds
// one from the boxes, written as a whole new table file (or appended to an
// existing one) in one atomic, durable step. Every row is checked first:
// when any is refused, nothing is written and each problem is reported with
// its line, column and box.
#include <CLI/CLI.hpp>
#include <algorithm>
#include <concepts>
#include <cstring>
#include <iterator>
#include <nlohmann/json.hpp>
#include <optional>
#include <ostream>
#include <system_error>
#include <vector>

#include "command.h"
#include "counted.h"
#include "csv.h"
#include "data_format.h"
#include "failure_words.h"
#include "field_codec.h"
#include "file_chunks.h"
#include "hex_digits.h"
#include "input_file.h"
#include "integer_warning.h"
#include "layout.h"
#include "new_table_file.h"
#include "record_codec.h"
#include "table_choice.h"
#include "table_format.h"
#include "text_escape.h"
#include "utf8.h"

namespace tbl::cli {
namespace {

struct ImportOptions {
  std::string source;
  std::string format;   // "csv", "json" or empty: from the source's name
  bool append = false;  // add to the records already in the file
  bool force = false;   // --force: append through an unfitting --table
};

// Where in the source a problem is: "line 3, column 2" or "record 3". A
// function of the text's index, called only when there is something to say.
template <class F>
concept Place = std::invocable<const F&, std::size_t>;

struct Problem {
  std::string where;
  const FieldRow* row = nullptr;  // the box, when there is one
  std::string reason;
};

bool holdsDefault(const FieldRow& row, std::span<const std::uint8_t> record) {
  if (!isInteger(row.kind)) return false;
  // The default as the field stores it: a wide default is cut to the kind's bits.
  std::uint8_t stored[8] = {};
  storeInteger(row.kind, stored, row.parseDefault);
  return loadInteger(row.kind, record.data() + row.offset) == loadInteger(row.kind, stored);
}

// Builds records one row at a time, as Add builds one from the boxes, and
// streams them to the new file in large writes; gathers every problem on the
// way. After the first problem nothing more is written: the new file is
// then thrown away.
class RecordBuilder {
 public:
  RecordBuilder(const TableLayout& layout, NewTableFile& file)
      : layout_(layout),
        rows_(layout.editedRows()),
        recordSize_(static_cast<std::size_t>(layout.recordSize)),
        sink_(file),
        before_(file.count()) {}

  const std::vector<const FieldRow*>& rows() const { return rows_; }
  // The records it built.
  std::size_t count() const { return sink_.count() - before_; }
  const std::vector<Problem>& problems() const { return problems_; }
  const std::vector<std::string>& warnings() const { return warnings_; }
  // A row already refused (a malformed escape): its other texts are still
  // checked, so one run names every problem. checked[i] is false for texts
  // that could not be read.
  void checkOnly(const std::vector<std::string>& texts, const std::vector<bool>& checked,
                 const Place auto& place) {
    for (std::size_t i = 0; i < rows_.size(); ++i) {
      if (!checked[i]) continue;
      if (auto r = checkText(*rows_[i], texts[i])) problem(place(i), rows_[i], refusalReason(*r));
    }
  }

  void problem(std::string where, const FieldRow* row, std::string reason) {
    problems_.push_back({std::move(where), row, std::move(reason)});
    sink_.abandon();
  }

  // texts in row order; given[i] is false for a box no column names.
  void add(const std::vector<std::string>& texts, const std::vector<bool>& given,
           const Place auto& place) {
    std::span<std::uint8_t> record(sink_.next(), recordSize_);
    if (auto refusal = textsToRecord(layout_, texts, record)) {
      sink_.dropLast();
      // The record stops at its first refusal: look at every box for the rest.
      bool named = false;
      for (std::size_t i = 0; i < rows_.size(); ++i) {
        if (auto r = checkText(*rows_[i], texts[i])) {
          problem(place(i), rows_[i], refusalReason(*r));
          named = true;
        }
      }
      if (!named) problem(place(rows_.size()), nullptr, describe(*refusal));
      return;
    }
    for (std::size_t i = 0; i < rows_.size(); ++i) {
      // Only a field that holds its default can have come from a text that
      // breaks the integer rule.
      if (!given[i] || !holdsDefault(*rows_[i], record)) continue;
      if (auto warning = integerWarning(*rows_[i], texts[i])) {
        warnings_.push_back(place(i) + ": " + *warning);
      }
    }
  }

 private:
  const TableLayout& layout_;
  std::vector<const FieldRow*> rows_;
  std::size_t recordSize_;
  NewTableFile& sink_;
  std::size_t before_;  // records the file held already
  std::vector<Problem> problems_;
  std::vector<std::string> warnings_;
};

std::string lineColumn(std::size_t line, std::size_t column) {
  return "line " + std::to_string(line) + ", column " + std::to_string(column);
}

// The longest field or JSON token read: far more than any box's text can
// take (a byte of a text is at most four characters as export writes it,
// "\\xHH", and six more as a JSON escape), far less than a wrong file's
// one line that would be copied several times before being refused.
std::size_t fieldLimit(const TableLayout& layout) {
  int widest = 0;
  for (const FieldRow& row : layout.rows) widest = std::max(widest, row.width);
  return static_cast<std::size_t>(widest) * 32 + 1024;
}

void readCsv(std::string_view text, const TableLayout& layout, RecordBuilder& builder) {
  const auto& rows = builder.rows();
  csv::Reader reader(text, fieldLimit(layout));
  csv::Row heading;
  if (!reader.next(heading)) {
    if (reader.failed()) {
      const csv::SyntaxError& e = reader.error();
      builder.problem(lineColumn(e.line, e.column), nullptr, e.reason);
    } else {
      builder.problem("line 1", nullptr, "no heading row naming the boxes");
    }
    return;
  }
  // Column -> text index.
  std::vector<std::size_t> columnBox(heading.fields.size());
  std::vector<bool> named(rows.size(), false);
  for (std::size_t c = 0; c < heading.fields.size(); ++c) {
    const std::string_view box = boxOfHeading(heading.fields[c]);
    const auto index = layout.boxIndex(box);
    if (!index) {
      builder.problem(lineColumn(heading.line, c + 1), nullptr, noBoxWords(layout, box));
    } else if (named[*index]) {
      builder.problem(lineColumn(heading.line, c + 1), rows[*index], "a second column of this box");
    } else {
      named[*index] = true;
      columnBox[c] = *index;
    }
  }
  if (!builder.problems().empty()) return;  // the rows cannot be read without their boxes

  std::vector<std::size_t> boxColumn(rows.size() + 1, 0);
  for (std::size_t c = 0; c < columnBox.size(); ++c) boxColumn[columnBox[c]] = c + 1;
  std::vector<std::string> texts(rows.size());
  std::vector<bool> readable;
  csv::Row row;
  std::string error;
  while (reader.next(row)) {
    const std::size_t line = row.line;
    if (row.fields.size() != heading.fields.size()) {
      builder.problem("line " + std::to_string(line), nullptr,
                      "the row has " + std::to_string(row.fields.size()) + " fields, the heading " +
                          std::to_string(heading.fields.size()));
      continue;
    }
    readable = named;
    bool bad = false;
    for (std::size_t c = 0; c < row.fields.size(); ++c) {
      if (const auto badEscape = unescapeInto(row.fields[c], texts[columnBox[c]])) {
        builder.problem(lineColumn(line, c + 1), rows[columnBox[c]], describe(*badEscape));
        readable[columnBox[c]] = false;
        bad = true;
      }
    }
    const auto place = [&](std::size_t i) {
      return i < rows.size() && boxColumn[i] ? lineColumn(line, boxColumn[i])
                                             : "line " + std::to_string(line);
    };
    if (bad) {
      builder.checkOnly(texts, readable, place);
    } else {
      builder.add(texts, named, place);
    }
  }
  if (reader.failed()) {
    const csv::SyntaxError& e = reader.error();
    const FieldRow* box = e.column <= columnBox.size() ? rows[columnBox[e.column - 1]] : nullptr;
    builder.problem(lineColumn(e.line, e.column), box, e.reason);
  }
}

// The line and column of a byte offset, both from 1.
std::string placeOfByte(std::string_view text, std::size_t byte) {
  std::size_t line = 1, lineStart = 0;
  for (std::size_t i = 0; i < byte && i < text.size(); ++i) {
    if (text[i] == '\n') {
      ++line;
      lineStart = i + 1;
    }
  }
  return lineColumn(line, byte - lineStart + 1);
}

// Where the JSON text holds a text or another token longer than limit
// bytes: the parser would hold the whole of it, and its document a copy.
std::optional<std::size_t> longToken(std::string_view text, std::size_t limit) {
  std::size_t start = 0;
  bool inText = false, escaped = false, inWord = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (inText) {
      if (escaped)
        escaped = false;
      else if (c == '\\')
        escaped = true;
      else if (c == '"')
        inText = false;
    } else if (c == '"') {
      inText = true;
      inWord = false;
      start = i;
    } else if (c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == ',' || c == ':' ||
               c == '[' || c == ']' || c == '{' || c == '}') {
      inWord = false;
    } else if (!inWord) {
      inWord = true;
      start = i;
    }
    if ((inText || inWord) && i - start > limit) return start;
  }
  return std::nullopt;
}

void readJson(std::string_view text, const TableLayout& layout, RecordBuilder& builder) {
  const auto& rows = builder.rows();
  if (const std::optional<std::size_t> at = longToken(text, fieldLimit(layout))) {
    builder.problem(placeOfByte(text, *at), nullptr,
                    "a text or value of more than " + std::to_string(fieldLimit(layout)) +
                        " bytes, longer than any box's text can be");
    return;
  }
  std::vector<std::string> texts(rows.size());
  std::vector<bool> given(rows.size());
  std::vector<std::string> keys(rows.size());
  std::string error;
  std::size_t number = 0;
  const auto takeRecord = [&](const nlohmann::json& element) {
    const std::string record = "record " + std::to_string(number++);
    if (!element.is_object()) {
      builder.problem(record, nullptr, "must be an object of box texts");
      return;
    }
    for (std::string& t : texts) t.clear();
    std::fill(given.begin(), given.end(), false);
    std::vector<bool> readable(rows.size(), false);
    bool bad = false;
    for (const auto& [key, value] : element.items()) {
      std::string where = record;
      where += ", key \"";
      where += key;
      where += '"';
      const std::string_view box = boxOfHeading(key);
      const auto index = layout.boxIndex(box);
      if (!index) {
        builder.problem(where, nullptr, noBoxWords(layout, box));
        bad = true;
        continue;
      }
      if (given[*index]) {
        builder.problem(where, rows[*index], "a second key of this box");
        bad = true;
        continue;
      }
      given[*index] = true;
      keys[*index] = key;
      std::string typed;
      if (value.is_string()) {
        typed = value.get<std::string>();
      } else if (value.is_number_integer()) {
        typed = value.dump();
      } else {
        builder.problem(where, rows[*index], "must be a text (or an integer)");
        bad = true;
        continue;
      }
      if (const auto badEscape = unescapeInto(typed, texts[*index])) {
        builder.problem(where, rows[*index], describe(*badEscape));
        bad = true;
        continue;
      }
      readable[*index] = true;
    }
    const auto place = [&](std::size_t i) {
      return i < rows.size() && given[i] ? record + ", key \"" + keys[i] + "\"" : record;
    };
    if (bad) {
      builder.checkOnly(texts, readable, place);
    } else {
      builder.add(texts, given, place);
    }
  };
  // Each record is taken as soon as it is parsed and then dropped, so the
  // parsed document never holds more than one record (a whole document
  // took some eight times the source).
  std::optional<bool> isArray;
  nlohmann::json::parser_callback_t callback = [&](int depth, nlohmann::json::parse_event_t event,
                                                   nlohmann::json& parsed) {
    using Event = nlohmann::json::parse_event_t;
    if (!isArray) isArray = event == Event::array_start;
    if (depth != 1 || !*isArray) return true;
    if (event != Event::value && event != Event::object_end && event != Event::array_end)
      return true;
    takeRecord(parsed);
    return false;
  };
  try {
    [[maybe_unused]] const nlohmann::json emptied = nlohmann::json::parse(text, callback);
  } catch (const nlohmann::json::parse_error& e) {
    builder.problem(placeOfByte(text, e.byte > 0 ? e.byte - 1 : 0), nullptr,
                    "not valid JSON (" + std::string(e.what()) + ")");
    return;
  }
  if (!isArray.value_or(false))
    builder.problem("the document", nullptr, "must be an array of objects, one per record");
}

// The largest source read: a table file holds less than 2 GiB, and its
// texts as export writes them take at most about twice that.
constexpr std::uint64_t kMaxSource = std::uint64_t{4} << 30;

// Where text stops being UTF-8, or nullopt when it all is.
std::optional<std::size_t> firstNonUtf8(std::string_view text) {
  char32_t cp = 0;
  for (std::size_t i = 0; i < text.size();) {
    // Eight ASCII bytes at a time: most of a source is digits and commas.
    std::uint64_t word = 0;
    if (text.size() - i >= sizeof word) {
      std::memcpy(&word, text.data() + i, sizeof word);
      if ((word & 0x8080808080808080u) == 0) {
        i += sizeof word;
        continue;
      }
    }
    if (static_cast<unsigned char>(text[i]) < 0x80) {
      ++i;
    } else if (const std::size_t n = utf8::read(text, i, cp)) {
      i += n;
    } else {
      return i;
    }
  }
  return std::nullopt;
}

// Whether a source read as CSV looks like JSON, as export writes it.
bool looksLikeJson(std::string_view text) {
  const std::size_t first = text.find_first_not_of(" \t\r\n");
  return first != std::string_view::npos && (text[first] == '[' || text[first] == '{');
}

// Exit status 0 done, 1 a row was refused, 3 the source or the table file
// cannot be opened (or the table is held by a writer), or the new file
// cannot be written.
int runImport(const TableLayout& layout, const std::string& tableName, const std::string& path,
              const ImportOptions& options, std::ostream& out, std::ostream& err) {
  const DataFormat dataFormat = chooseFormat(options.format, options.source);
  std::string text, error;
  if (!readInputFile(options.source, kMaxSource, text, error)) {
    err << "tblcli: cannot open " << options.source << ": " << error << '\n';
    return kCannotOpen;
  }
  std::string_view body = text;
  if (body.starts_with(kUtf8Bom)) body.remove_prefix(kUtf8Bom.size());
  // Said once for the whole file, not once for every text it spoils.
  if (const auto bad = firstNonUtf8(body)) {
    const auto byte = static_cast<unsigned char>(body[*bad]);
    err << "tblcli: " << options.source << ": not UTF-8 (byte " << hex::digit(byte >> 4)
        << hex::digit(byte) << " at " << placeOfByte(body, *bad)
        << "); a spreadsheet on Chinese Windows saves CSV as GBK: save it as \"CSV UTF-8\", "
           "or convert it with 'iconv -f GBK -t UTF-8 "
        << options.source << " > rows-utf8.csv'\n"
        << "tblcli: nothing written to " << path << '\n';
    return kFailed;
  }

  // The new file is written beside the target while the rows are read, and
  // thrown away if any row is refused: the target changes only at the end.
  if (options.append) refuseUnfitTable(tableName, layout, path, options.force);
  NewTableStart start =
      beginNewTable(path, static_cast<std::size_t>(layout.recordSize), !options.append);
  if (!start.file) {
    err << "tblcli: cannot open " << describe(start.failure) << '\n';
    return kCannotOpen;
  }
  NewTableFile& file = *start.file;
  auto failed = [&](const FileFailure& why) {
    err << "tblcli: import failed: " << describeNewFile(why) << "; " << path << " is as it was\n";
    return kCannotOpen;
  };

  std::size_t kept = 0;
  if (options.append && file.current()) {
    std::int64_t length = 0;
    if (IoStatus s = file.current()->length(length); !s) {
      return failed(stepFailed(FileStep::Length, s));
    }
    kept = static_cast<std::size_t>(format::recordCount(length, layout.recordSize));
    file.copyCurrentRecords(kept);
  }

  RecordBuilder builder(layout, file);
  if (dataFormat == DataFormat::Csv) {
    readCsv(body, layout, builder);
  } else {
    readJson(body, layout, builder);
  }
  for (const Problem& p : builder.problems()) {
    err << "tblcli: " << options.source << ": " << p.where;
    if (p.row) err << " (" << p.row->box << ' ' << p.row->caption << ')';
    err << ": " << p.reason << '\n';
  }
  if (!builder.problems().empty()) {
    if (dataFormat == DataFormat::Csv && options.format.empty() && looksLikeJson(body)) {
      err << "tblcli: " << options.source
          << " looks like JSON, but was read as CSV for its name: give --format json\n";
    }
    err << "tblcli: nothing written to " << path << '\n';
    return kFailed;
  }
  if (const std::optional<FileFailure> why = file.commit()) {
    if (!file.committed()) return failed(*why);
    err << "tblcli: " << path << " was replaced, but " << describe(*why) << '\n';
    return kCannotOpen;
  }
  const std::size_t total = file.count();

  for (const std::string& w : builder.warnings()) err << options.source << ": " << w << '\n';
  out << "imported " << counted(builder.count(), "record") << " into " << path << " (" << total
      << " in all)\n";
  return kOk;
}

class ImportCommand final : public Command {
 public:
  ImportCommand()
      : Command({"import", kTablesInOut,
                 "Build records from CSV or JSON rows as add builds one, all rows checked first, "
                 "and write the whole file at once (created when missing)",
                 "0 done; 1 a row was refused (each named on stderr, nothing written); 3 also "
                 "when the new file cannot be written (FILE as it was)"}) {}

  void addOptions(CLI::App& command, SharedOptions& shared) override {
    command.add_option("FILE", file_, "The table file (created when missing, unless --append)")
        ->required();
    command.add_option("SOURCE", options_.source, "CSV or JSON as export writes it, in UTF-8")
        ->required();
    addTableOption(command, shared);
    command
        .add_option("--format", options_.format,
                    "csv or json (default: json when SOURCE ends in .json, else csv)")
        ->check(CLI::IsMember({"csv", "json"}).description(""))
        ->type_name("csv|json");
    command.add_flag("--append", options_.append,
                     "Add the records to those already in FILE, which must exist");
    addForceOption(command, shared);
  }

  int run(const SharedOptions& shared, std::ostream& out, std::ostream& err) override {
    ImportOptions options = options_;
    options.force = shared.force;
    return runImport(resolveTable(shared.table, file_), shared.table, file_, options, out, err);
  }

 private:
  std::string file_;
  ImportOptions options_;
};

}  // namespace

std::unique_ptr<Command> makeImportCommand() {
  return std::make_unique<ImportCommand>();
}

}  // namespace tbl::cli
