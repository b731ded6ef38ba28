// Any bytes decode to UTF-8 that encodes back to the same bytes, and any
// UTF-8 the codec accepts is a stable text once through the bytes.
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
  // that encodes to the same bytes again, and that text is the one
  // joinRawBytes makes of the input. What joinRawBytes makes is such a text
  // itself whenever it encodes.
  const tbl::cp936::EncodeResult encoded = tbl::cp936::encode(bytes);
  const std::string joined = tbl::cp936::joinRawBytes(bytes);
  if (encoded.ok) {
    const std::string decoded = tbl::cp936::decode(encoded.bytes);
    const tbl::cp936::EncodeResult again = tbl::cp936::encode(decoded);
    FUZZ_CHECK(again.ok && again.bytes == encoded.bytes, "encoded bytes are a fixed point");
    FUZZ_CHECK(joined == decoded, "joining raw bytes gives the text the bytes decode to");
  } else {
    FUZZ_CHECK(encoded.badOffset < size, "a refusal points into the input");
  }
  if (const tbl::cp936::EncodeResult fromJoined = tbl::cp936::encode(joined); fromJoined.ok) {
    FUZZ_CHECK(tbl::cp936::decode(fromJoined.bytes) == joined,
               "a joined text decodes back from its bytes");
  }
  return 0;
}
