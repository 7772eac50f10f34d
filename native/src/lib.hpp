#pragma once
#include "trama/invoke.hpp"

namespace varneler_lib {

// Starts the application and hands the main thread to its event loop; never returns.
[[noreturn]] void run();

// The application's command handler: takes "close_splashscreen".
bool dispatch_app_command(trama::Invoke& invoke);

// Closes the window "splashscreen" and shows the window "main"; answers null, or the error
// naming the first window that is missing.
void close_splashscreen(trama::Invoke& invoke);

}  // namespace varneler_lib
