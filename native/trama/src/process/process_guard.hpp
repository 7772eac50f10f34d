#pragma once
// Between start() and fatal(): whether a fatal stop on the calling thread ends the process at
// once (the thread that start() runs) or unwinds to the thread's own guard.
namespace trama::detail {

void set_fatal_ends_process(bool ends);
bool fatal_ends_process();

}  // namespace trama::detail
