// Resolves the program's access configuration against the permission manifests of trama and
// writes the resolved lists as C++ constant tables.
//
// usage: trama-acl-gen <capability.json> <output.cpp> <namespace>
#include <iostream>

#include "acl_resolve.hpp"
#include "generator_io.hpp"
#include "trama/manifests.hpp"

int main(int argc, char** argv) {
  if (argc != 4) {
    std::cerr << "usage: trama-acl-gen <capability.json> <output.cpp> <namespace>\n";
    return 2;
  }
  const auto capability = trama::generator::read_json_file(argv[1]);
  if (!capability) {
    std::cerr << capability.error().message << "\n";
    return 1;
  }
  const auto access = trama::acl_build::resolve_capability(trama::manifests::all(), capability.value());
  if (!access) {
    std::cerr << argv[1] << ": " << access.error().message << "\n";
    return 1;
  }
  const std::string code = trama::acl_build::access_tables_source(access.value(), argv[3]);
  if (auto written = trama::generator::write_whole_file(argv[2], code); !written) {
    std::cerr << written.error().message << "\n";
    return 1;
  }
  return 0;
}
