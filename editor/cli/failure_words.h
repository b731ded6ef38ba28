// tblcli's English words for the failures the core reports as data: the
// file step, the open that failed, the text refused and why an operation
// did not happen.
#pragma once

#include <string>
#include <string_view>

#include "file_step.h"
#include "output_file.h"
#include "record_codec.h"
#include "table_session.h"
#include "text_escape.h"

namespace tbl::cli {

// The step in a few words ("write the record").
std::string_view stepName(FileStep step);
// "write the record: Input/output error"
std::string describe(const FileFailure& failure);
// The same for a step of writing a whole new table file (import, merge):
// "write the new file: No space left on device".
std::string describeNewFile(const FileFailure& failure);
// The file and why it could not be opened: "PATH: held by another writer";
// read after "cannot open".
std::string describe(const OpenFailure& failure);
// The output file and why it could not be written: "PATH: reason"; read
// after "cannot write".
std::string describe(const OutputFailure& failure);
// A malformed escape: "unknown escape \q (use \\, \t, \r, \n or \xHH)".
std::string describe(const BadEscape& bad);
// A box no box of the table is named: "no box 'X' in T; its boxes: Edit1 ...".
std::string noBoxWords(const TableLayout& layout, std::string_view box);
// Why a text was refused, alone ("text is 70 bytes ...") and with its box
// in front ("Edit2 (名称): text is ...").
std::string refusalReason(const TextRefusal& refusal);
std::string describe(const TextRefusal& refusal);
// Why an operation failed, in one line; empty unless it failed.
std::string describe(const OpResult& result);

}  // namespace tbl::cli
