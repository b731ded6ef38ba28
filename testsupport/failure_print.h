// Failures printed as the data they are, for the messages of failed
// checks in the core's tests (the fronts word them for users).
#pragma once

#include <cstdint>
#include <ostream>

#include "file_step.h"
#include "table_file.h"
#include "table_session.h"

namespace tbl {

// Steps print as their enum's number, and an error of 0 counts as none and is left out: step 2
// with error 5 and a failed restore gives "file step 2, error 5 (...), not put back".
inline std::ostream& operator<<(std::ostream& out, const FileFailure& f) {
  out << "file step " << static_cast<int>(f.step);
  if (f.error != 0) out << ", error " << f.error << " (" << errorText(f.error) << ")";
  if (f.restoreFailed) out << ", not put back";
  return out;
}

inline std::ostream& operator<<(std::ostream& out, const OpenFailure& f) {
  out << f.path << ": open problem " << static_cast<int>(f.problem) << ", open step "
      << static_cast<int>(f.step);
  if (!f.otherPath.empty()) out << ", " << f.otherPath;
  if (f.error != 0) out << ", error " << f.error << " (" << errorText(f.error) << ")";
  // The optional details come last, each through its own operator<<, so the line reads from the
  // path inward.
  if (f.cause) out << ", in " << *f.cause;
  if (f.inner) out << ", within " << *f.inner;
  return out;
}

// The outcome itself is not printed: a result with neither a refusal nor a file failure adds
// nothing to the message.
inline std::ostream& operator<<(std::ostream& out, const OpResult& r) {
  if (const TextRefusal* refusal = r.refusal()) {
    // The cast makes the character print as a decimal number, 0x20AC as 8364.
    out << refusal->box << ": refusal " << static_cast<int>(refusal->why) << ", " << refusal->bytes
        << " of " << refusal->limit << " bytes, character " << std::uint32_t{refusal->character};
  }
  if (const FileFailure* failure = r.fileFailure()) out << *failure;
  return out;
}

}  // namespace tbl
