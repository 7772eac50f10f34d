#pragma once
#include <memory>

#include "trama/app.hpp"
#include "trama/invoke.hpp"
#include "trama/runtime.hpp"

namespace varneler_lib {

// The application before it is built: its plugins, its command handler and its state.
trama::Builder builder();

// Builds the application on the window system given (the GTK backend's, in the program) and hands
// the main thread to its event loop; never returns.
[[noreturn]] void run(std::unique_ptr<trama::Runtime> runtime);

// The application's command handler: takes "close_splashscreen".
bool dispatch_app_command(trama::Invoke& invoke);

// Closes the window "splashscreen" and shows the window "main"; answers null, or the error
// naming the first window that is missing.
void close_splashscreen(trama::Invoke& invoke);

}  // namespace varneler_lib
