// Turns the application's configuration file into C++: a function that returns the record,
// written as one aggregate initialisation, so that the program parses nothing at start-up.
//
// usage: trama-config-gen <configuration.json> <output.cpp> <function name>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>

#include "trama/config.hpp"

namespace {

std::string cpp_string(const std::string& s) {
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

std::string cpp_double(double d) {
  char text[32];
  std::snprintf(text, sizeof text, "%.17g", d);
  std::string s = text;
  if (s.find_first_of(".eEn") == std::string::npos) s += ".0";
  return s;
}

std::string cpp_json(const nlohmann::json& j) {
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
    default: throw std::runtime_error("unsupported JSON value in the configuration");
  }
}

template <class T>
std::string cpp(const T& value);

struct Emitter {
  std::string out;
  template <class T>
  void operator()(const char* key, const T& value) {
    out += "/* " + std::string(key) + " */ " + cpp(value) + ",\n";
  }
};

template <class T>
std::string cpp(const T& value) {
  if constexpr (std::is_same_v<T, std::string>) {
    return "std::string(" + cpp_string(value) + ")";
  } else if constexpr (std::is_same_v<T, bool>) {
    return value ? "true" : "false";
  } else if constexpr (std::is_same_v<T, double>) {
    return cpp_double(value);
  } else if constexpr (std::is_same_v<T, nlohmann::json>) {
    return cpp_json(value);
  } else if constexpr (requires { value.has_value(); }) {
    return value ? cpp(*value) : "std::nullopt";
  } else if constexpr (requires { value.begin(); value.size(); }) {
    std::string out = "{";
    for (const auto& item : value) out += cpp(item) + ", ";
    return out + "}";
  } else {
    Emitter emitter;
    fields(emitter, value);
    return "{\n" + emitter.out + "}";
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::cerr << "usage: trama-config-gen <configuration.json> <output.cpp> <function name>\n";
    return 2;
  }
  std::ifstream in(argv[1]);
  if (!in) {
    std::cerr << "cannot read " << argv[1] << "\n";
    return 1;
  }
  nlohmann::json j;
  try {
    j = nlohmann::json::parse(in);
  } catch (const std::exception& e) {
    std::cerr << argv[1] << ": " << e.what() << "\n";
    return 1;
  }
  auto config = trama::config_from_json(j);
  if (!config) {
    std::cerr << argv[1] << ": " << config.error().message << "\n";
    return 1;
  }
  const std::string qualified = argv[3];
  const auto last = qualified.rfind("::");
  const std::string space = last == std::string::npos ? "" : qualified.substr(0, last);
  const std::string name = last == std::string::npos ? qualified : qualified.substr(last + 2);
  std::ostringstream code;
  code << "// Generated from the application's configuration file; do not edit.\n"
       << "#include \"trama/config.hpp\"\n\n";
  if (!space.empty()) code << "namespace " << space << " {\n\n";
  code << "trama::Config " << name << "() {\n  return trama::Config" << cpp(config.value())
       << ";\n}\n";
  if (!space.empty()) code << "\n}  // namespace " << space << "\n";
  std::ofstream out(argv[2]);
  out << code.str();
  return out ? 0 : 1;
}
