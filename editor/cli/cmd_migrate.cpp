// tblcli migrate: rewrites a table from its layout to another by box name.
// A box both layouts have keeps its value (its bytes when the field's kind
// and width are the same, else its text); a box only the new layout has
// takes what an empty box stores; a box only the old one has is dropped and
// named. The whole file is written beside the table and put in its place
// at once, as import does: a refused value leaves the table as it was.
#include <CLI/CLI.hpp>
#include <cstring>
#include <ostream>
#include <vector>

#include "catalogue.h"
#include "command.h"
#include "counted.h"
#include "failure_words.h"
#include "field_codec.h"
#include "file_chunks.h"
#include "new_table_file.h"
#include "record_codec.h"
#include "table_choice.h"
#include "table_format.h"

namespace tbl::cli {
namespace {

// How each box of the new layout is filled from a record of the old one.
struct BoxMove {
  const FieldRow* to = nullptr;
  const FieldRow* from = nullptr;  // null: the box is new
  bool sameBytes = false;          // same kind and width: copied as bytes
};

std::vector<BoxMove> boxMoves(const TableLayout& from, const TableLayout& to) {
  std::vector<BoxMove> moves;
  for (const FieldRow* row : to.editedRows()) {
    BoxMove move{row, from.boxRow(row->box)};
    move.sameBytes = move.from && move.from->kind == row->kind && move.from->width == row->width;
    moves.push_back(move);
  }
  return moves;
}

std::string boxList(const std::vector<const FieldRow*>& rows) {
  std::string list;
  for (const FieldRow* row : rows) {
    if (!list.empty()) list += ", ";
    list += std::string(row->box) + " " + std::string(row->caption);
  }
  return list;
}

// Boxes are numbered in row order, so a field inserted before others gives
// them the next box names: Edit3 of the new layout may be Edit2's field of
// the old. A box whose caption changed is taken for such a move, and the
// migration refused before anything is written, unless --force says the
// box names pair the fields.
void refuseRenamedBoxes(const std::vector<BoxMove>& moves, bool force) {
  std::string renamed;
  for (const BoxMove& move : moves) {
    if (!move.from || move.from->caption == move.to->caption) continue;
    renamed += "\n  " + std::string(move.to->box) + ": " + std::string(move.from->caption) +
               " -> " + std::string(move.to->caption);
  }
  if (renamed.empty() || force) return;
  throw UsageError{
      "boxes of the same name have other captions in the two layouts (a field "
      "inserted before them moves the boxes' names):" +
      renamed +
      "\nnothing written; give --force to move each box to the box of its name "
      "all the same"};
}

class MigrateCommand final : public Command {
 public:
  MigrateCommand()
      : Command({"migrate", kTablesInOut,
                 "Rewrite FILE from its layout to the layout --to names, by box name: boxes in "
                 "both keep their values, new boxes take their defaults, dropped boxes are named; "
                 "the whole file at once",
                 "0 done; 1 a value does not fit its new field (named on stderr, nothing "
                 "written); 2 also when a box of both layouts has another caption in each "
                 "(nothing written; --force moves it by name); 3 also when the new file "
                 "cannot be written (FILE as it was)"}) {}

  void addOptions(CLI::App& command, SharedOptions& shared) override {
    addFileOption(command, file_, shared);
    command.add_option("--to", to_, "The layout to rewrite FILE to, as 'tblcli layouts' names it")
        ->type_name("LAYOUT")
        ->required();
    command.add_flag("--force", shared.force,
                     "Move each box to the box of its name even where their captions differ");
  }

  int run(const SharedOptions& shared, std::ostream& out, std::ostream& err) override {
    const TableLayout& from = resolveTable(shared.table, file_);
    const LoadedLayout* target = layoutNamed(to_);
    if (!target) throw UsageError{"no layout '" + to_ + "' (see 'tblcli layouts')"};
    const TableLayout& to = target->layout();
    if (&to == &from) throw UsageError{file_ + " is already read with the layout " + to_};
    refuseUnfitTable(shared.table, from, file_, shared.force);
    const std::vector<BoxMove> moves = boxMoves(from, to);
    refuseRenamedBoxes(moves, shared.force);

    NewTableStart start = beginNewTable(file_, static_cast<std::size_t>(to.recordSize), false);
    if (!start.file) {
      err << "tblcli: cannot open " << describe(start.failure) << '\n';
      return kCannotOpen;
    }
    NewTableFile& sink = *start.file;
    auto failed = [&](const FileFailure& why) {
      err << "tblcli: migrate failed: " << describeNewFile(why) << "; " << file_
          << " is as it was\n";
      return kCannotOpen;
    };
    TableFile& old = *sink.current();
    std::int64_t length = 0;
    if (IoStatus s = old.length(length); !s) return failed(stepFailed(FileStep::Length, s));
    const std::int64_t count = format::recordCount(length, from.recordSize);
    const auto fromSize = static_cast<std::size_t>(from.recordSize);
    std::vector<std::string> texts(moves.size());
    std::int64_t index = 0;
    std::string refused;
    std::vector<std::uint8_t> buffer;
    const std::optional<FileFailure> readFailed = readRecordsInChunks(
        old, format::kHeaderSize, count, fromSize, FileStep::ReadRecords, buffer,
        [&](const std::uint8_t* data, std::size_t records) -> std::optional<FileFailure> {
          for (std::size_t r = 0; r < records && refused.empty(); ++r, ++index) {
            const std::span<const std::uint8_t> record(data + r * fromSize, fromSize);
            for (std::size_t i = 0; i < moves.size(); ++i) {
              texts[i] = moves[i].from ? fieldText(*moves[i].from, record) : std::string();
            }
            std::uint8_t* built = sink.next();
            const std::span<std::uint8_t> room(built, static_cast<std::size_t>(to.recordSize));
            if (const auto why = textsToRecord(to, texts, room)) {
              refused = "record " + std::to_string(index) + " (key " +
                        std::to_string(loadInt32(record.data())) + "): " + describe(*why);
              sink.abandon();
              break;
            }
            // Exact bytes where the field is the same: a text filling its
            // whole width, or bytes that are not code page 936, stay as they are.
            for (const BoxMove& move : moves) {
              if (move.sameBytes) {
                std::memcpy(built + move.to->offset, record.data() + move.from->offset,
                            static_cast<std::size_t>(move.to->width));
              }
            }
          }
          return std::nullopt;
        });
    if (!refused.empty()) {
      err << "tblcli: " << file_ << ": " << refused << "\ntblcli: nothing written to " << file_
          << '\n';
      return kFailed;
    }
    if (readFailed) return failed(*readFailed);
    if (const std::optional<FileFailure> why = sink.commit()) {
      if (!sink.committed()) return failed(*why);
      err << "tblcli: " << file_ << " was replaced, but " << describe(*why) << '\n';
      return kCannotOpen;
    }

    std::vector<const FieldRow*> dropped, added;
    for (const FieldRow* row : from.editedRows()) {
      if (!to.boxRow(row->box)) dropped.push_back(row);
    }
    for (const BoxMove& move : moves) {
      if (!move.from) added.push_back(move.to);
    }
    out << "migrated " << counted(static_cast<std::size_t>(count), "record") << " of " << file_
        << " to the layout " << target->name() << '\n';
    if (!added.empty()) out << "new, with their defaults: " << boxList(added) << '\n';
    if (!dropped.empty()) out << "dropped: " << boxList(dropped) << '\n';
    return kOk;
  }

 private:
  std::string file_;
  std::string to_;
};

}  // namespace

std::unique_ptr<Command> makeMigrateCommand() {
  return std::make_unique<MigrateCommand>();
}

}  // namespace tbl::cli
