// Resolves the program's access configuration against the permission manifests of trama and
// writes the resolved lists as C++ constant tables.
//
// usage: trama-acl-gen <capability.json> <output.cpp> <namespace>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>

#include "acl_resolve.hpp"
#include "trama/manifests.hpp"

int main(int argc, char** argv) {
  if (argc != 4) {
    std::cerr << "usage: trama-acl-gen <capability.json> <output.cpp> <namespace>\n";
    return 2;
  }
  std::ifstream in(argv[1]);
  if (!in) {
    std::cerr << "cannot read " << argv[1] << "\n";
    return 1;
  }
  nlohmann::json capability;
  try {
    capability = nlohmann::json::parse(in);
  } catch (const std::exception& e) {
    std::cerr << argv[1] << ": " << e.what() << "\n";
    return 1;
  }
  const auto access = trama::acl_build::resolve_capability(trama::manifests::all(), capability);
  if (!access) {
    std::cerr << argv[1] << ": " << access.error().message << "\n";
    return 1;
  }
  // Written whole or not at all, so that a failed run leaves no half table behind.
  const std::string code = trama::acl_build::access_tables_source(access.value(), argv[3]);
  const std::string temporary = std::string(argv[2]) + ".tmp";
  {
    std::ofstream out(temporary, std::ios::binary);
    out << code;
    if (!out.flush()) {
      std::cerr << "cannot write " << temporary << "\n";
      return 1;
    }
  }
  if (std::rename(temporary.c_str(), argv[2]) != 0) {
    std::cerr << "cannot write " << argv[2] << "\n";
    return 1;
  }
  return 0;
}
