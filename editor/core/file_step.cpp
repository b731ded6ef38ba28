/*
 * Turns a failed file step into text for a message. stepFailed pairs the step with the error code
 * of the call that failed, and describe joins the step's phrase from stepName, the system's error
 * text and, if restoreFailed is set, a note on the later rollback.
 */
#include "file_step.h"

#include "table_file.h"

namespace tbl {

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
  }
  // Reached only by a value that is no enumerator; leaving out a default lets the compiler warn of
  // an unlisted step.
  return "file step";
}

// restoreFailed keeps its default of false here.
FileFailure stepFailed(FileStep step, IoStatus status) {
  return {step, status.error};
}

std::string FileFailure::describe() const {
  std::string text(stepName(step));
  // Steps such as SizeLimit fail with no system call and carry error 0, so their phrase stands
  // alone.
  if (error != 0) text += ": " + errorText(error);
  if (restoreFailed) {
    text += "; the file could not be put back at once: it is rolled back when it is next opened";
  }
  return text;
}

}  // namespace tbl
