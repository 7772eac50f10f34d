#pragma once
// C++ source text for constant data, shared by the build-time generators.
#include <cstdint>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <string_view>

namespace trama::emit {

// A string literal of the same bytes. Every byte outside printable ASCII (and the quote, the
// backslash and "?") is a three-digit octal escape, which no following character can extend.
// With `line` > 0 the literal is cut into pieces of about that many columns, one a line.
inline std::string cpp_string(std::string_view bytes, std::size_t line = 0) {
  std::string out = "\"";
  std::size_t column = 0;
  for (unsigned char c : bytes) {
    if (line > 0 && column >= line) {
      out += "\"\n    \"";
      column = 0;
    }
    if (c >= 0x20 && c < 0x7f && c != '"' && c != '\\' && c != '?') {
      out += static_cast<char>(c);
      column += 1;
    } else {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\%03o", c);
      out += escape;
      column += 4;
    }
  }
  return out + "\"";
}

// Expressions that hold exactly the bytes, a zero byte included.
inline std::string cpp_view(std::string_view bytes) {
  return "std::string_view(" + cpp_string(bytes) + ", " + std::to_string(bytes.size()) + ")";
}
inline std::string cpp_std_string(std::string_view bytes) {
  return "std::string(" + cpp_string(bytes) + ", " + std::to_string(bytes.size()) + ")";
}

// "a::b::f" as the namespace "a::b" and the name "f"; a name without "::" has no namespace.
struct QualifiedName {
  std::string space;
  std::string name;
};
inline QualifiedName split_qualified(std::string_view qualified) {
  const std::size_t last = qualified.rfind("::");
  if (last == std::string_view::npos) return {"", std::string(qualified)};
  return {std::string(qualified.substr(0, last)), std::string(qualified.substr(last + 2))};
}

inline std::string cpp_double(double d) {
  char text[32];
  std::snprintf(text, sizeof text, "%.17g", d);
  std::string s = text;
  if (s.find_first_of(".eEn") == std::string::npos) s += ".0";
  return s;
}

// Code that builds the same JSON value with nlohmann initialisers.
inline std::string cpp_json(const nlohmann::json& j) {
  switch (j.type()) {
    case nlohmann::json::value_t::null: return "nlohmann::json()";
    case nlohmann::json::value_t::boolean: return j.get<bool>() ? "nlohmann::json(true)" : "nlohmann::json(false)";
    case nlohmann::json::value_t::string: return "nlohmann::json(" + cpp_std_string(j.get<std::string>()) + ")";
    case nlohmann::json::value_t::number_integer: return "nlohmann::json(" + std::to_string(j.get<std::int64_t>()) + "LL)";
    case nlohmann::json::value_t::number_unsigned: return "nlohmann::json(" + std::to_string(j.get<std::uint64_t>()) + "ULL)";
    case nlohmann::json::value_t::number_float: return "nlohmann::json(" + cpp_double(j.get<double>()) + ")";
    case nlohmann::json::value_t::array: {
      std::string out = "nlohmann::json::array({";
      for (const auto& item : j) out += cpp_json(item) + ", ";
      return out + "})";
    }
    case nlohmann::json::value_t::object: {
      std::string out = "nlohmann::json::object({";
      for (const auto& [key, value] : j.items())
        out += "{" + cpp_std_string(key) + ", " + cpp_json(value) + "}, ";
      return out + "})";
    }
    default: throw std::runtime_error("unsupported JSON value");
  }
}

}  // namespace trama::emit
