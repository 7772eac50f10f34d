// Turns the application's configuration file into C++: a function that returns the record,
// written as one aggregate initialisation, so that the program parses nothing at start-up.
//
// usage: trama-config-gen <configuration.json> <output.cpp> <function name>
#include <iostream>
#include <sstream>

#include "cpp_emit.hpp"
#include "generator_io.hpp"
#include "trama/config.hpp"

namespace {

using trama::emit::cpp_double;
using trama::emit::cpp_json;
using trama::emit::cpp_std_string;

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
    return cpp_std_string(value);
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
  const auto j = trama::generator::read_json_file(argv[1]);
  if (!j) {
    std::cerr << j.error().message << "\n";
    return 1;
  }
  auto config = trama::config_from_json(j.value());
  if (!config) {
    std::cerr << argv[1] << ": " << config.error().message << "\n";
    return 1;
  }
  const auto [space, name] = trama::emit::split_qualified(argv[3]);
  std::ostringstream code;
  code << "// Generated from the application's configuration file; do not edit.\n"
       << "#include \"trama/config.hpp\"\n\n";
  if (!space.empty()) code << "namespace " << space << " {\n\n";
  code << "trama::Config " << name << "() {\n  return trama::Config" << cpp(config.value())
       << ";\n}\n";
  if (!space.empty()) code << "\n}  // namespace " << space << "\n";
  if (auto written = trama::generator::write_whole_file(argv[2], code.str()); !written) {
    std::cerr << written.error().message << "\n";
    return 1;
  }
  return 0;
}
