#include "file_step.h"

#include "table_file.h"

namespace tbl {

// restoreFailed keeps its default of false here.
FileFailure stepFailed(FileStep step, IoStatus status) {
  return {step, status.error};
}

OpenFailure openFailed(OpenProblem problem, OpenStep step, const std::string& path, int error) {
  OpenFailure failure;
  failure.problem = problem;
  failure.step = step;
  failure.path = path;
  failure.error = error;
  return failure;
}

std::optional<FileFailure> checkStillAtPath(TableFile& file) {
  bool same = false;
  if (IoStatus s = file.stillAtPath(same); !s) return stepFailed(FileStep::FileReplaced, s);
  if (!same) return FileFailure{FileStep::FileReplaced};
  return std::nullopt;
}

}  // namespace tbl
