// tblcli export: every record of a table file as CSV or JSON, one row (or
// object) per record in file order, each box's text as show prints it.
#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>
#include <optional>
#include <ostream>
#include <vector>

#include "command.h"
#include "csv.h"
#include "data_format.h"
#include "failure_words.h"
#include "file_chunks.h"
#include "layout.h"
#include "output_file.h"
#include "record_codec.h"
#include "table_choice.h"
#include "table_file.h"
#include "table_format.h"
#include "text_escape.h"
#include "value_lines.h"

namespace tbl::cli {
namespace {

// Turns the records of a table file into CSV, JSON or value lines. runExport settles the format,
// opens the table and then any output file, and passes each record through recordToTexts into one
// growing text buffer. RowWriter shapes that buffer for CSV and JSON, while appendValueLines does
// so for the lines format. The buffer goes to the destination whenever it is large enough and once
// more at the end, and an output file is committed only after the last write. ExportCommand
// connects all this to the command line.
struct ExportOptions {
  std::string format;  // "csv", "json" or empty: from the output's name
  std::string output;  // a file to write instead of standard output
  bool bom = false;    // a UTF-8 byte-order mark before CSV
};

// 65536 bytes. The size is tested after a whole record is appended, so the buffer can pass this by
// up to one record's text.
constexpr std::size_t kFlushAt = std::size_t{1} << 16;

// Appends to the caller's buffer and never touches a stream. Call begin once, record for each
// record, then end. The row pointers are borrowed, so the layout must outlive the writer.
class RowWriter {
 public:
  RowWriter(DataFormat format, std::vector<const FieldRow*> rows)
      : format_(format), rows_(std::move(rows)) {
    // Reads the member, because the parameter of the similar name has already been moved from.
    for (const FieldRow* row : rows_) integer_.push_back(isInteger(row->kind));
  }

  // The lines format gets no heading, since each of its lines names its own key, box and caption.
  void begin(std::string& out, bool bom) const {
    if (format_ == DataFormat::Lines) return;
    if (format_ == DataFormat::Json) {
      out += '[';
      return;
    }
    if (bom) out += kUtf8Bom;
    for (std::size_t i = 0; i < rows_.size(); ++i) {
      if (i > 0) out += ',';
      csv::appendField(out, columnHeading(*rows_[i]));
    }
    out += "\r\n";
  }

  // texts must run parallel to rows_, one text per box in the same order. Any format but CSV is
  // written here as JSON, so runExport keeps lines away.
  void record(std::string& out, const std::vector<std::string>& texts) {
    if (format_ == DataFormat::Csv) {
      for (std::size_t i = 0; i < texts.size(); ++i) {
        if (i > 0) out += ',';
        // An integer's text is digits and a sign: nothing to escape or quote.
        if (integer_[i]) {
          out += texts[i];
          continue;
        }
        // Escaping comes before CSV quoting, because import undoes them in reverse: it splits the
        // fields first and unescapes them after.
        escaped_.clear();
        escapeInto(texts[i], escaped_);
        csv::appendField(out, escaped_);
      }
      out += "\r\n";
      return;
    }
    // Clearing keeps the value an object, and the ordered type keeps the keys in box order.
    object_.clear();
    for (std::size_t i = 0; i < texts.size(); ++i) object_[rows_[i]->box] = escapeText(texts[i]);
    // The separator goes before a record, so no comma trails the last one. Two records give "[",
    // "\n{…}", ",\n{…}", then "\n]\n".
    out += first_ ? "\n" : ",\n";
    first_ = false;
    out += object_.dump();
  }

  // With no records first_ is still true, and the output is "[]\n".
  void end(std::string& out) const {
    if (format_ == DataFormat::Json) out += first_ ? "]\n" : "\n]\n";
  }

 private:
  DataFormat format_;
  std::vector<const FieldRow*> rows_;
  std::vector<bool> integer_;  // by box
  nlohmann::ordered_json object_ = nlohmann::ordered_json::object();
  std::string escaped_;
  bool first_ = true;
};

// Exit status 0 done, 1 the output could not be written, 3 the table file
// cannot be opened or read. Throws UsageError for --bom with JSON.
int runExport(const TableLayout& layout, const std::string& path, const ExportOptions& options,
              std::ostream& out, std::ostream& err) {
  const DataFormat dataFormat = chooseFormat(options.format, options.output);
  // Refused before any file is opened; this covers lines as well as JSON.
  if (options.bom && dataFormat != DataFormat::Csv) throw UsageError{"--bom is for CSV only"};

  OpenResult opened = openTableFile(path, OpenMode::ReadOnly);
  if (!opened.file) {
    err << "tblcli: cannot open " << describe(opened.failure) << '\n';
    return kCannotOpen;
  }
  TableFile& table = *opened.file;
  std::int64_t length = 0;
  if (IoStatus s = table.length(length); !s) {
    err << "tblcli: cannot read " << path << ": " << errorText(s.error) << '\n';
    return kCannotOpen;
  }
  const auto recordSize = static_cast<std::size_t>(layout.recordSize);
  // The count is fixed here, from the length just read, and bounds the whole export.
  const std::int64_t count = format::recordCount(length, layout.recordSize);

  std::optional<OutputFile> file;
  std::ostream* dest = &out;
  if (!options.output.empty()) {
    if (const std::optional<OutputFailure> why = file.emplace(options.output).open()) {
      err << "tblcli: cannot write " << describe(*why) << '\n';
      return kFailed;
    }
    // dest points into file, so file must stay alive until the last write.
    dest = &file->stream();
  }

  const std::vector<const FieldRow*> rows = layout.editedRows();
  RowWriter writer(dataFormat, rows);
  std::string buffer;
  std::vector<std::string> texts;
  writer.begin(buffer, options.bom);
  std::vector<std::uint8_t> chunk;
  const std::optional<FileFailure> failure = readRecordsInChunks(
      table, format::kHeaderSize, count, recordSize, FileStep::ReadRecords, chunk,
      [&](const std::uint8_t* records, std::size_t n) -> std::optional<FileFailure> {
        for (std::size_t i = 0; i < n; ++i) {
          const std::span<const std::uint8_t> record(records + i * recordSize, recordSize);
          recordToTexts(layout, record, texts);
          // Value lines need the raw record as well as its texts, so they bypass RowWriter.
          if (dataFormat == DataFormat::Lines) {
            appendValueLines(buffer, layout, rows, record, texts);
          } else {
            writer.record(buffer, texts);
          }
          if (buffer.size() >= kFlushAt) {
            dest->write(buffer.data(), static_cast<std::streamsize>(buffer.size()));
            buffer.clear();
          }
        }
        return std::nullopt;
      });
  // Returning here skips the commit. On standard output, records already flushed stay there and a
  // JSON array is left unclosed, so the exit status tells the caller.
  if (failure) {
    err << "tblcli: cannot read " << path << ": " << errorText(failure->error) << '\n';
    return kCannotOpen;
  }
  writer.end(buffer);
  // Writes what is left below the threshold, which for an empty table is everything.
  dest->write(buffer.data(), static_cast<std::streamsize>(buffer.size()));
  if (file) {
    if (const std::optional<OutputFailure> why = file->commit()) {
      err << "tblcli: cannot write " << describe(*why) << '\n';
      return kFailed;
    }
  }
  return kOk;
}

class ExportCommand final : public Command {
 public:
  ExportCommand()
      : Command({"export", kTablesInOut,
                 "Every record as CSV (RFC 4180, headed 'BOX CAPTION') or JSON (an array of "
                 "objects keyed by box), texts as show prints them (read-only)",
                 "0 done"}) {}

  // The options are bound by reference and filled in when the command line is parsed, so this
  // object must outlive the parse.
  void addOptions(CLI::App& command, SharedOptions& shared) override {
    addFileOption(command, file_, shared);
    command
        .add_option("--format", options_.format,
                    "csv or json (default: json when OUT ends in .json, else csv); lines, one "
                    "line per box value naming key, box and caption, for git's diff driver")
        ->check(CLI::IsMember({"csv", "json", "lines"}).description(""))
        ->type_name("csv|json|lines");
    command
        .add_option("-o,--output", options_.output,
                    "Write to the file OUT instead of standard output")
        ->type_name("OUT");
    command.add_flag("--bom", options_.bom,
                     "Begin CSV with a UTF-8 byte-order mark, for spreadsheets that need one");
  }

  int run(const SharedOptions& shared, std::ostream& out, std::ostream& err) override {
    return runExport(resolveTable(shared.table, file_), file_, options_, out, err);
  }

 private:
  std::string file_;
  ExportOptions options_;
};

}  // namespace

std::unique_ptr<Command> makeExportCommand() {
  return std::make_unique<ExportCommand>();
}

}  // namespace tbl::cli
