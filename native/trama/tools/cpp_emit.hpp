#pragma once
// C++ source text for constant data, shared by the build-time generators.
#include <cstdint>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>

namespace trama::emit {

// A string literal with the same bytes.
inline std::string cpp_string(const std::string& s) {
  std::string out = "\"";
  for (unsigned char c : s) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c >= 0x20 && c < 0x7f) {
      out += static_cast<char>(c);
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02x\"\"", c);
      out += hex;
    }
  }
  return out + "\"";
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
    case nlohmann::json::value_t::string: return "nlohmann::json(std::string(" + cpp_string(j.get<std::string>()) + "))";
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
        out += "{" + cpp_string(key) + ", " + cpp_json(value) + "}, ";
      return out + "})";
    }
    default: throw std::runtime_error("unsupported JSON value");
  }
}

}  // namespace trama::emit
