/*
 * Turns the core's failure data into English lines. The describe overloads build on each other: an
 * operation's result leads to a refusal or a file failure, and an open failure puts the file from
 * namedFile before the words from openWords, which may in turn describe the file failure that
 * caused it. The switches have no default; the return after each one serves a value that none of
 * its cases returns for.
 */
#include "failure_words.h"

#include "cp936.h"
#include "hex_digits.h"
#include "table_file.h"
#include "text_escape.h"

namespace tbl::cli {
namespace {

// "5 s", "0.1 s": tenths at most.
std::string seconds(std::chrono::milliseconds wait) {
  // Rounds to the nearest tenth in whole numbers: 120 ms gives 1, shown as "0.1 s", and 1960 ms
  // gives 20, shown as "2 s" without a decimal.
  const auto tenths = (wait.count() + 50) / 100;
  return std::to_string(tenths / 10) + (tenths % 10 ? "." + std::to_string(tenths % 10) : "") +
         " s";
}

// Empty when the failure carries no cause, so the sentence it is appended to then ends at its
// colon.
std::string causeWords(const OpenFailure& failure) {
  return failure.cause ? describe(*failure.cause) : std::string();
}

// Why, without the file's name in front.
std::string openWords(const OpenFailure& failure) {
  switch (failure.step) {
    // For these steps the system's error says it all; which file it concerns is left to namedFile.
    case OpenStep::OpenFile:
    case OpenStep::ReadWhole:
    case OpenStep::OpenJournal:
    case OpenStep::CreateTemporary:
      return errorText(failure.error);
    case OpenStep::PathNotUtf8:
      return "the path is not valid UTF-8";
    case OpenStep::NotRegular:
      return "not a regular file";
    case OpenStep::TooLarge:
      return "file of 2 GiB or more";
    case OpenStep::HeldByWriter:
      return "held by another writer";
    case OpenStep::WaitForWriter:
      return "a change in progress did not end within " + seconds(failure.waited);
    case OpenStep::LockForReading:
      return "the readers' lock could not be taken: " + errorText(failure.error);
    case OpenStep::ReadJournal:
      // Names the journal in the words themselves, since the line begins with the table's path.
      return "its journal " + failure.otherPath + " could not be read: " + causeWords(failure);
    case OpenStep::RollBack:
      return "an interrupted change could not be rolled back: " + causeWords(failure);
    // The inner failure says why opening for writing did not work. Only its words are taken, not
    // its file, as the outer line already begins with one.
    case OpenStep::RollBackToRead:
      return "an interrupted change must be rolled back before it is read, which needs the file "
             "for writing: " +
             (failure.inner ? openWords(*failure.inner) : std::string());
    case OpenStep::WritersKeepFailing:
      return "writers keep leaving changes unfinished";
    case OpenStep::KeptReplaced:
      return "another program kept putting another file in its place while it was opened";
    case OpenStep::LoadRecords:
      return causeWords(failure);
    case OpenStep::MissingFolder:
      return "the folder " + failure.otherPath + " does not exist";
    case OpenStep::StrayJournal:
      return "the journal of a table that is no longer there; remove it first";
  }
  return "cannot open";
}

// The file the words follow: the one the step concerns when it is not the
// table itself and the words do not name it.
const std::string& namedFile(const OpenFailure& failure) {
  // Must agree with openWords: a step whose words mention otherPath, such as ReadJournal or
  // MissingFolder, gets the table's path here, while a step that concerns the other file without
  // saying so gets otherPath. The reference returned points into failure and lives no longer than
  // it.
  switch (failure.step) {
    case OpenStep::StrayJournal:
    case OpenStep::OpenJournal:
    case OpenStep::CreateTemporary:
      return failure.otherPath;
    case OpenStep::OpenFile:
    case OpenStep::PathNotUtf8:
    case OpenStep::NotRegular:
    case OpenStep::TooLarge:
    case OpenStep::HeldByWriter:
    case OpenStep::WaitForWriter:
    case OpenStep::LockForReading:
    case OpenStep::ReadJournal:
    case OpenStep::RollBack:
    case OpenStep::RollBackToRead:
    case OpenStep::WritersKeepFailing:
    case OpenStep::KeptReplaced:
    case OpenStep::LoadRecords:
    case OpenStep::ReadWhole:
    case OpenStep::MissingFolder:
      break;
  }
  return failure.path;
}

// At least four digits, more only when the value needs them: 0x41 gives U+0041, 0x1F600 gives
// U+1F600 and 0x10FFFF all six.
std::string hexCodePoint(char32_t c) {
  std::string s = "U+";
  int width = c > 0xFFFFF ? 6 : c > 0xFFFF ? 5 : 4;  // U+XXXX, U+1F600
  // Goes from the highest digit down. The shifted value still carries the digits above the wanted
  // one, so this counts on hex::digit looking at the low four bits alone.
  for (int i = width - 1; i >= 0; --i) s += hex::digit(static_cast<unsigned>(c >> (4 * i)));
  return s;
}

}  // namespace

// Leaves out the box, for callers that name it themselves; describe puts it in front.
std::string refusalReason(const TextRefusal& refusal) {
  using Why = TextRefusal::Why;
  switch (refusal.why) {
    case Why::TooLong:
      return "text is " + std::to_string(refusal.bytes) +
             " bytes in code page 936, the field holds at most " + std::to_string(refusal.limit);
    case Why::Unencodable:
      // A raw byte is named as the byte: its stand-in character is private.
      if (const auto byte = cp936::rawByteOf(refusal.character)) {
        return "byte " + escapedByte(*byte) +
               " would read back joined with the byte after it as another character";
      }
      return "character " + hexCodePoint(refusal.character) + " has no code page 936 form";
    case Why::ZeroByte:
      return "a text cannot hold a zero byte";
    case Why::WrongTextCount:
      return "wrong number of box texts";
  }
  return {};
}

std::string describe(const TextRefusal& refusal) {
  // A wrong count concerns the record as a whole, so there is no box to name.
  if (refusal.why == TextRefusal::Why::WrongTextCount) return refusalReason(refusal);
  return refusal.box + " (" + refusal.caption + "): " + refusalReason(refusal);
}

// The phrases are fragments without a full stop, because describe may append ": " and the system's
// error. They are literals, so the views stay valid.
std::string_view stepName(FileStep step) {
  switch (step) {
    case FileStep::Length:
      return "find the file's length";
    case FileStep::ReadRecords:
      return "read the records";
    case FileStep::SetEnd:
      return "set the file's end";
    case FileStep::WriteRecord:
      return "write the record";
    case FileStep::WriteCount:
      return "write the count";
    case FileStep::MoveRecords:
      return "move the following records";
    case FileStep::SizeLimit:
      return "the file would reach 2 GiB";
    case FileStep::CreateJournal:
      return "create the journal";
    case FileStep::WriteJournal:
      return "write the journal";
    case FileStep::SyncJournal:
      return "sync the journal";
    case FileStep::SyncFolder:
      return "sync the journal's folder";
    case FileStep::SyncTable:
      return "sync the file";
    case FileStep::RemoveJournal:
      return "remove the journal";
    case FileStep::ReadJournal:
      return "read the journal";
    case FileStep::JournalDamaged:
      return "the journal does not read back as written";
    case FileStep::PutBack:
      return "put the file back";
    case FileStep::WaitForReaders:
      return "wait for the file's readers: they did not let go of it in time";
    case FileStep::LockFile:
      return "lock the file against readers";
    case FileStep::SyncNewFile:
      return "sync the new file";
    case FileStep::PlaceNewFile:
      return "put the new file in place";
    case FileStep::SyncNewFolder:
      return "sync the folder";
    case FileStep::FileReplaced:
      return "the path no longer leads to the file opened: another file was put in its place, or "
             "it was moved or removed";
  }
  return "file step";
}

std::string describe(const FileFailure& failure) {
  std::string text(stepName(failure.step));
  // Zero means there is no system error to quote, and the step stands alone: "the file would reach
  // 2 GiB".
  if (failure.error != 0) text += ": " + errorText(failure.error);
  // Tells the user that the table still holds a half-made change and that the next opening deals
  // with it.
  if (failure.restoreFailed) {
    text += "; the file could not be put back at once: it is rolled back when it is next opened";
  }
  return text;
}

std::string describeNewFile(const FileFailure& failure) {
  // Words about one record or the count would mislead when a whole file is being written, so these
  // two steps become "write the new file"; the others keep their usual wording.
  if (failure.step != FileStep::WriteRecord && failure.step != FileStep::WriteCount) {
    return describe(failure);
  }
  std::string text = "write the new file";
  if (failure.error != 0) text += ": " + errorText(failure.error);
  return text;
}

std::string describe(const OpenFailure& failure) {
  const std::string& file = namedFile(failure);
  // With no file to name, the words go out without a stray colon in front.
  return file.empty() ? openWords(failure) : file + ": " + openWords(failure);
}

std::string describe(const BadEscape& bad) {
  switch (bad.fault) {
    case BadEscape::Fault::LoneBackslash:
      return "a text ends with a lone backslash (write \\\\ for one)";
    case BadEscape::Fault::ShortHex:
      return "\\x needs two hexadecimal digits";
    // Leaves the switch for the return below, the one message that quotes the offending letter.
    case BadEscape::Fault::Unknown:
      break;
  }
  return std::string("unknown escape \\") + bad.letter + " (use \\\\, \\t, \\r, \\n or \\xHH)";
}

std::string noBoxWords(const TableLayout& layout, std::string_view box) {
  std::string words =
      "no box '" + std::string(box) + "' in " + std::string(layout.fileName) + "; its boxes:";
  // Lists the names a user may give instead, in the layout's own order of edited rows.
  for (const FieldRow* row : layout.editedRows()) {
    words += ' ';
    words += row->box;
  }
  return words;
}

std::string describe(const OutputFailure& failure) {
  return failure.path + ": " + failure.error.message();
}

// Empty for a success, and likewise for any outcome that carries neither a refusal nor a file
// failure, so callers can test the text.
std::string describe(const OpResult& result) {
  if (const TextRefusal* r = result.refusal()) return describe(*r);
  if (const FileFailure* f = result.fileFailure()) return describe(*f);
  return {};
}

}  // namespace tbl::cli
