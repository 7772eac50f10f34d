#pragma once
#include "trama/context.hpp"

namespace varneler_lib {

// Runs the builder on a thread of its own with an 8 MiB stack and waits for it at once. When the
// builder stops fatally or throws, the thread writes its fatal report; then this writes a line
// saying that the context failed and ends the process with exit code 101. Running out of memory
// (std::bad_alloc) aborts.
trama::AppContext build_context_on_own_thread(trama::AppContext (*build)());

}  // namespace varneler_lib
