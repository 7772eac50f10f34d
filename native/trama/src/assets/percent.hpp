#pragma once
// Percent coding of URL parts (RFC 3986).
#include <string>
#include <string_view>

namespace trama {

// Every byte but the unreserved ones (letters, digits, "-", ".", "_", "~") as "%XX".
std::string percent_encode(std::string_view text);
// Each "%XX" with two hexadecimal digits as its byte; a "%" not followed by two such digits
// stays as it stands.
std::string percent_decode(std::string_view text);

}  // namespace trama
