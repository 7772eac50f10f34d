#include "trama/error.hpp"

#include <unistd.h>

#include "process_guard.hpp"
#include "trama/process.hpp"

namespace trama {
namespace {

void report(const std::string& message, std::source_location at) {
  std::string report = "fatal error in thread '" + thread_name() + "' at " + at.file_name() +
                       ":" + std::to_string(at.line()) + ":\n" + message + "\n";
  // One write, so that reports of two threads cannot interleave; a missing stderr is ignored.
  [[maybe_unused]] auto written = ::write(STDERR_FILENO, report.data(), report.size());
}

}  // namespace

void fatal_exit(std::string message, std::source_location at) {
  report(message, at);
  exit_process(101);
}

void fatal(std::string message, std::source_location at) {
  report(message, at);
  if (detail::fatal_ends_process()) exit_process(101);
  throw FatalStop{std::move(message)};
}

}  // namespace trama
