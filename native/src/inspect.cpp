// Prints the whole application context as JSON on standard output, in the record's own order.
#include <iostream>

#include "context/context.hpp"
#include "inspect_json.hpp"

int main() {
  std::cout << varneler_lib::context_json(varneler_lib::build_app_context()).dump(2) << "\n";
  return 0;
}
