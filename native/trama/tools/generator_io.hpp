#pragma once
// Reading inputs and writing outputs of the build-time generators.
#include <cstdio>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>

#include "trama/error.hpp"

namespace trama::generator {

// The file's JSON, or an error naming the file.
inline Result<nlohmann::json> read_json_file(const std::string& path) {
  std::ifstream in(path);
  if (!in) return fail("cannot read " + path);
  try {
    return nlohmann::json::parse(in);
  } catch (const std::exception& e) {
    return fail(path + ": " + e.what());
  }
}

// Writes the text whole or not at all, so that a failed run leaves no half-written source for
// the next build to compile.
inline Result<void> write_whole_file(const std::string& path, const std::string& text) {
  const std::string temporary = path + ".tmp";
  {
    std::ofstream out(temporary, std::ios::binary);
    out << text;
    if (!out.flush()) {
      std::remove(temporary.c_str());
      return fail("cannot write " + temporary);
    }
  }
  if (std::rename(temporary.c_str(), path.c_str()) != 0) {
    std::remove(temporary.c_str());
    return fail("cannot write " + path);
  }
  return {};
}

}  // namespace trama::generator
