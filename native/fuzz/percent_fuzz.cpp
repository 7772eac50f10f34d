// Percent decoding of any text; encoding is its inverse.
#include "input.hpp"
#include "assets/percent.hpp"

// The property held: decoding never lengthens the text, as each escape of three characters yields
// at most one byte.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const std::string decoded = trama::percent_decode(text);
  fuzz::check(decoded.size() <= text.size());
  if (text.find('%') == std::string_view::npos) fuzz::check(decoded == text);
  const std::string encoded = trama::percent_encode(text);
  // Round trip: whatever bytes the text holds, encoding and then decoding gives them back.
  fuzz::check(trama::percent_decode(encoded) == text);
  return 0;
}
