#pragma once
#include "trama/context.hpp"

namespace varneler_lib {

// The build-time record of the program: configuration, package, icons, assets and access.
trama::AppContext build_app_context();

}  // namespace varneler_lib
