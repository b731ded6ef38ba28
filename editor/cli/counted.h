// A number with its noun in proper number: "1 record", "2 records".
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tbl::cli {

inline std::string counted(std::size_t n, std::string_view noun) {
  std::string text = std::to_string(n);
  text += ' ';
  text += noun;
  if (n != 1) text += 's';
  return text;
}

}  // namespace tbl::cli
