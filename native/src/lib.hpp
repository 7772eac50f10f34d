#pragma once
#include "trama/context.hpp"
#include "trama/invoke.hpp"

namespace varneler_lib {

// Starts the application and hands the main thread to its event loop; never returns.
[[noreturn]] void run();

// The application's command handler: takes "close_splashscreen".
bool dispatch_app_command(trama::Invoke& invoke);

// Runs the builder on a thread of its own with an 8 MiB stack and waits for it at once. When the
// builder stops fatally, writes a line saying so and ends the process with exit code 101.
trama::AppContext build_context_on_own_thread(trama::AppContext (*build)());

}  // namespace varneler_lib
