/*
 * Decodes single UTF-8 characters strictly. valid_utf8 walks the text one character at a time and
 * fails at the first invalid one.
 */
#include "access/utf8.hpp"

namespace trama {

std::optional<Utf8Char> utf8_char_at(std::string_view text, std::size_t at) {
  // at must be below text.size(), since the lead byte is read without a check.
  const auto b = static_cast<unsigned char>(text[at]);
  // The lead byte gives the length: 0xxxxxxx is 1, 110xxxxx is 2, 1110xxxx is 3 and 11110xxx is 4.
  // Any other lead byte starts nothing.
  const std::size_t len = b < 0x80           ? 1
                          : (b >> 5) == 0x6  ? 2
                          : (b >> 4) == 0xe  ? 3
                          : (b >> 3) == 0x1e ? 4
                                             : 0;
  if (len == 0 || at + len > text.size()) return std::nullopt;
  char32_t cp = len == 1 ? b : len == 2 ? b & 0x1f : len == 3 ? b & 0x0f : b & 0x07;
  for (std::size_t k = 1; k < len; ++k) {
    const auto c = static_cast<unsigned char>(text[at + k]);
    if ((c >> 6) != 0x2) return std::nullopt;
    cp = (cp << 6) | (c & 0x3f);
  }
  // These are the smallest values each length may encode. For example, C0 80 decodes to 0, which
  // is below 0x80, so it is refused as overlong.
  static constexpr char32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
  if (cp < least[len] || cp > 0x10ffff || (cp >= 0xd800 && cp <= 0xdfff)) return std::nullopt;
  return Utf8Char{cp, len};
}

bool valid_utf8(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    const auto c = utf8_char_at(text, i);
    if (!c) return false;
    i += c->length;
  }
  return true;
}

}  // namespace trama
