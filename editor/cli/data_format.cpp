/*
 * Settles the data format from the --format word or the path's extension, and keeps the making of
 * column headings beside the reading of their box names.
 */
#include "data_format.h"

namespace tbl::cli {

DataFormat chooseFormat(const std::string& given, const std::string& path) {
  if (given == "json") return DataFormat::Json;
  if (given == "csv") return DataFormat::Csv;
  if (given == "lines") return DataFormat::Lines;
  const auto dot = path.rfind('.');
  std::string extension = dot == std::string::npos ? "" : path.substr(dot + 1);
  for (char& c : extension) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return extension == "json" ? DataFormat::Json : DataFormat::Csv;
}

std::string columnHeading(const FieldRow& row) {
  return std::string(row.box) + " " + std::string(row.caption);
}

std::string_view boxOfHeading(std::string_view heading) {
  // Without a space, find gives npos and the whole heading is taken.
  return heading.substr(0, heading.find(' '));
}

}  // namespace tbl::cli
