// tblcli's English words for the failures the core reports as data: the
// file step, the open that failed and why an operation did not happen.
#pragma once

#include <string>
#include <string_view>

#include "file_step.h"
#include "table_session.h"

namespace tbl::cli {

// The step in a few words ("write the record").
std::string_view stepName(FileStep step);
// "write the record: Input/output error"
std::string describe(const FileFailure& failure);
// The file and why it could not be opened: "PATH: held by another writer";
// read after "cannot open".
std::string describe(const OpenFailure& failure);
// Why an operation failed, in one line; empty unless it failed.
std::string describe(const OpResult& result);

}  // namespace tbl::cli
