#pragma once
// The fuzz inputs' layout: fields separated by NUL bytes, the last field taking the rest.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace fuzz {

inline std::vector<std::string_view> fields(const std::uint8_t* data, std::size_t size,
                                            std::size_t count) {
  std::string_view rest(reinterpret_cast<const char*>(data), size);
  std::vector<std::string_view> out;
  while (out.size() + 1 < count) {
    const std::size_t end = rest.find('\0');
    out.push_back(rest.substr(0, end));
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
  }
  out.push_back(rest);
  return out;
}

// A failed property: the sanitizer's report names the place and stops the run.
[[noreturn]] inline void violated() { __builtin_trap(); }
inline void check(bool holds) {
  if (!holds) violated();
}

}  // namespace fuzz
