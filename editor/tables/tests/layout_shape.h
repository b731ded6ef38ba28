// A compact way to write a record's fields in a test: "i t64 5*i ~t1024".
// i = int32, I = int64, tN = text of N bytes, mN = multi-line text of N
// bytes; "K*" repeats a token K times; "~" marks a field no box shows.
#pragma once

#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "layout.h"

namespace tbl::test {

struct ShapeField {
  int width = 0;
  FieldKind kind = FieldKind::Int32;
  bool shown = true;
  bool multiLine = false;
};

inline std::vector<ShapeField> parseShape(std::string_view shape) {
  std::vector<ShapeField> fields;
  std::istringstream in{std::string(shape)};
  std::string token;
  while (in >> token) {
    int repeat = 1;
    if (const auto star = token.find('*'); star != std::string::npos) {
      repeat = std::stoi(token.substr(0, star));
      token.erase(0, star + 1);
    }
    ShapeField f;
    if (token.front() == '~') {
      f.shown = false;
      token.erase(0, 1);
    }
    switch (token.front()) {
      case 'i':
        f = {4, FieldKind::Int32, f.shown, false};
        break;
      case 'I':
        f = {8, FieldKind::Int64, f.shown, false};
        break;
      case 't':
        f = {std::stoi(token.substr(1)), FieldKind::Text, f.shown, false};
        break;
      case 'm':
        f = {std::stoi(token.substr(1)), FieldKind::Text, f.shown, true};
        break;
      default:
        throw std::invalid_argument("bad shape token " + token);
    }
    fields.insert(fields.end(), repeat, f);
  }
  return fields;
}

}  // namespace tbl::test
