#include "file_step.h"

#include "table_file.h"

namespace tbl {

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

}  // namespace tbl
