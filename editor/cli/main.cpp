/*
 * Connects the process's arguments and descriptors 1 and 2 to run, and turns an escaped exception
 * into a failure status.
 */
#include <exception>
#include <ostream>
#include <string>
#include <vector>

#include "output_stream.h"
#include "program_args.h"
#include "tblcli_app.h"

int main(int argc, char** argv) {
  tbl::useBinaryStandardStreams();
  tbl::cli::FdOutput outBuffer(1);
  tbl::cli::FdOutput errBuffer(2);
  std::ostream out(&outBuffer);
  std::ostream err(&errBuffer);
  int code = 0;
  try {
    code = tbl::cli::run(tbl::programArguments(argc, argv), out, err);
  } catch (const std::exception& e) {
    err << "tblcli: " << e.what() << '\n';
    code = tbl::cli::kFailed;
  }
  // Has to come last: it flushes both buffers and may change the status.
  return tbl::cli::finishOutput(code, outBuffer, errBuffer);
}
