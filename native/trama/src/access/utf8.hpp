#pragma once
// Decoding UTF-8: the one decoder of the patterns, paths and names the page sends.
#include <cstddef>
#include <optional>
#include <string_view>

namespace trama {

struct Utf8Char {
  char32_t code_point;
  std::size_t length;  // in bytes, 1 to 4
};

// The character whose UTF-8 sequence starts at text[at], or nullopt when no valid sequence starts
// there: a stray or cut-short sequence, an overlong form, a surrogate or a value past Unicode.
std::optional<Utf8Char> utf8_char_at(std::string_view text, std::size_t at);

// Whether the whole text is valid UTF-8.
bool valid_utf8(std::string_view text);

}  // namespace trama
