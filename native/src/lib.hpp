#pragma once
#include "trama/invoke.hpp"

namespace varneler_lib {

// Starts the application and hands the main thread to its event loop; never returns.
[[noreturn]] void run();

// The application's command handler: takes "close_splashscreen".
bool dispatch_app_command(trama::Invoke& invoke);

}  // namespace varneler_lib
