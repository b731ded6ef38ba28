#include <iostream>
#include <string>
#include <vector>

#include "tblcli_app.h"

int main(int argc, char** argv) {
  std::ios::sync_with_stdio(false);
  std::vector<std::string> args(argv + 1, argv + argc);
  return tbl::cli::run(args, std::cout, std::cerr);
}
