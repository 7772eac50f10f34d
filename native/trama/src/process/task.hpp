#pragma once
// Work that blocks (file input and output) runs on a small pool of worker threads, made on first
// use, so that the event loop keeps serving other calls.
#include <functional>

namespace trama {

// Runs fn on a worker thread. An exception that escapes fn is swallowed (a fatal stop ends the
// process): answer calls through their responder, which may be used from any thread.
void spawn_blocking(std::function<void()> fn);

}  // namespace trama
