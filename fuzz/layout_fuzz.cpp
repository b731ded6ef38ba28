// A layout file's reader on any bytes: it reads a layout that passes the
// layout check, or names a fault with its line and column, and never
// reaches undefined behaviour (the TOML parser underneath can).
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_check.h"
#include "layout_check.h"
#include "layout_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  tbl::LayoutRead read = tbl::readLayout(text, "dir/t.toml", "dir/t.toml", "t");
  if (const auto* fault = std::get_if<tbl::LayoutFault>(&read)) {
    FUZZ_CHECK(fault->line >= 1 && fault->column >= 1, "a fault has a place");
    FUZZ_CHECK(!fault->reason.empty(), "a fault has a reason");
    FUZZ_CHECK(fault->describe().starts_with("dir/t.toml:"), "a fault names the file");
    return 0;
  }
  const tbl::TableLayout& layout = std::get<0>(read)->layout();
  FUZZ_CHECK(tbl::checkLayout(layout).empty(), "a layout read is sound");
  FUZZ_CHECK(layout.recordSize > 0, "a record has bytes");
  return 0;
}
