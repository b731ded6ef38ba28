// The platforms' part of whole-file replacement, behind beginReplacement.
#pragma once

#include <memory>
#include <string>

#include "file_replace.h"

namespace tbl {

// The lock on the target and the temporary file beside it.
ReplacementStart startReplacement(const std::string& path, bool create);

// The first step of startReplacement on every platform. missingError is
// the system's error when the target does not exist (0 when it does); a
// missing target is refused unless mayCreate, an existing one is opened and
// locked as the editor opens it for writing and handed over in current.
// False, with start saying why, when the replacement cannot go on.
bool openTarget(const std::string& path, int missingError, bool mayCreate, ReplacementStart& start,
                std::unique_ptr<TableFile>& current);

}  // namespace tbl
