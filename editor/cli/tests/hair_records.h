// HairColour.tbl records, the small table most tblcli tests use.
#pragma once

#include <cstdint>
#include <string>

#include "table_bytes.h"

namespace tbl::cli::test {

using tbl::test::Bytes;
using tbl::test::Record;
using tbl::test::tableFile;

// HairColour.tbl: Edit1 key at 0, Edit2 name (32 bytes) at 4, Edit3 at 36,
// Edit4 at 40; 44 bytes.
inline Record hair(std::int32_t key, const std::string& name, std::int32_t colour = 0) {
  return Record(44).i32(0, key).raw(4, name).i32(36, colour);
}

}  // namespace tbl::cli::test
