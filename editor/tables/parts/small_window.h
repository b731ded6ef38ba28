// The window design that six of the small tables share: a 561 x 314 client
// area, the help memo on the right and the wide button panel under the boxes.
#pragma once

#include "layout.h"

namespace tbl {

inline constexpr WindowGeometry kSmallWindow{.clientWidth = 561,
                                             .clientHeight = 314,
                                             .listHeight = 281,
                                             .helpMemo = "Memo2",
                                             .helpMemoRect = {385, 8, 169, 289},
                                             .panelRect = {194, 200, 185, 97}};

}  // namespace tbl
