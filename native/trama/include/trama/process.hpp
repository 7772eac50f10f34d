#pragma once
// The process: its entry under the guard of fatal stops, its arguments, its end, and the names
// under which threads appear in fatal reports.
#include <string>
#include <vector>

namespace trama {

// Runs the program's main function under the guard, recording the arguments. First gives every
// closed standard descriptor /dev/null and makes a write to a broken pipe fail with EPIPE rather
// than end the process. A FatalStop or any other exception that reaches the guard ends the
// process with exit code 101, after a fatal report for the latter; running out of memory
// (std::bad_alloc) aborts. Otherwise the process ends with 0.
[[noreturn]] void start(int argc, char** argv, void (*body)());

// The process's arguments as recorded by start().
const std::vector<std::string>& process_args();

// Ends the process with the code, flushing standard streams but running no destructor.
[[noreturn]] void exit_process(int code);

// The name under which the calling thread appears in fatal reports.
void set_thread_name(std::string name);
const std::string& thread_name();

}  // namespace trama
