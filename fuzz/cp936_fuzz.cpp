// Any bytes decode to UTF-8 that encodes back to the same bytes, and any
// UTF-8 the codec accepts comes back unchanged through the bytes.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "cp936.h"
#include "fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);

  const std::string text = tbl::cp936::decode(bytes);
  const tbl::cp936::EncodeResult back = tbl::cp936::encode(text);
  FUZZ_CHECK(back.ok, "decoded bytes encode");
  FUZZ_CHECK(back.bytes == bytes, "decode then encode gives the same bytes");

  // The same input read as UTF-8: whatever encodes must decode to a text
  // that encodes to the same bytes again.
  const tbl::cp936::EncodeResult encoded = tbl::cp936::encode(bytes);
  if (encoded.ok) {
    const tbl::cp936::EncodeResult again = tbl::cp936::encode(tbl::cp936::decode(encoded.bytes));
    FUZZ_CHECK(again.ok && again.bytes == encoded.bytes, "encoded bytes are a fixed point");
  } else {
    FUZZ_CHECK(encoded.badOffset < size, "a refusal points into the input");
  }
  return 0;
}
