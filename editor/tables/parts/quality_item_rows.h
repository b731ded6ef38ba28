// The four quality item tables (blue, gold, dropped gold and "zhuan" gold)
// share their record and their window byte for byte and pixel for pixel.
#pragma once

#include <string_view>

#include "layout.h"

namespace tbl {

TableLayout qualityItemLayout(std::string_view fileName, std::string_view unit);

}  // namespace tbl
