/*
 * Writes fatal reports to standard error and chooses between ending the process and unwinding.
 * fatal exits with 101 only on the thread that start marked; on any other thread it throws
 * FatalStop.
 */
#include "trama/error.hpp"

#include <cxxabi.h>
#include <unistd.h>

#include <cstdlib>
#include <exception>
#include <memory>
#include <typeinfo>

#include "process/process_guard.hpp"
#include "trama/process.hpp"
#include "trama/state.hpp"

namespace trama {
namespace {

void write_report(const std::string& message, std::source_location at) {
  // For example: "fatal error in thread 'main' at src/app.cpp:42:\nout of space\n".
  std::string report = "fatal error in thread '" + thread_name() + "' at " + at.file_name() +
                       ":" + std::to_string(at.line()) + ":\n" + message + "\n";
  // One write, so that reports of two threads cannot interleave; a missing stderr is ignored.
  [[maybe_unused]] auto written = ::write(STDERR_FILENO, report.data(), report.size());
}

}  // namespace

void report_fatal(const std::string& message, std::source_location at) {
  write_report(message, at);
}

// Call only inside a catch handler: the bare throw rethrows the exception being handled, and with
// none active std::terminate runs.
std::string current_exception_text() {
  std::string type = "of unknown type";
  if (const std::type_info* info = abi::__cxa_current_exception_type()) type = type_name(*info);
  try {
    throw;
  } catch (const std::exception& e) {
    return "uncaught exception " + type + ": " + e.what();
  } catch (...) {
    return "uncaught exception " + type;
  }
}

// Ends the process with 101 whichever thread calls it.
void fatal_exit(std::string message, std::source_location at) {
  write_report(message, at);
  exit_process(101);
}

void fatal(std::string message, std::source_location at) {
  write_report(message, at);
  if (detail::fatal_ends_process()) exit_process(101);
  throw FatalStop{std::move(message)};
}

}  // namespace trama
