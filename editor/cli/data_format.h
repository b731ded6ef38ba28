// The formats export writes and import reads, and the header of a column.
#pragma once

#include <string>
#include <string_view>

#include "layout.h"

namespace tbl::cli {

// Lines (one line per box value) is written only, for git's diff driver.
enum class DataFormat { Csv, Json, Lines };

// --format when given ("csv", "json" or "lines"), else json for a path
// ending in .json, else csv.
DataFormat chooseFormat(const std::string& given, const std::string& path);

// A CSV column's heading: the box's name and caption, `Edit2 名称`. Import
// matches a column by what comes before the first space.
std::string columnHeading(const FieldRow& row);
std::string_view boxOfHeading(std::string_view heading);

inline constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

}  // namespace tbl::cli
