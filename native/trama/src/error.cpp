#include "trama/error.hpp"

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

#include <vector>

#include "trama/app.hpp"

namespace trama {
namespace {

thread_local std::string current_thread_name = "<unnamed>";
// Set on the thread that start() runs: a fatal stop there ends the process at once.
thread_local bool ends_process_on_fatal = false;
std::vector<std::string> recorded_args;

}  // namespace

void set_thread_name(std::string name) { current_thread_name = std::move(name); }
const std::string& thread_name() { return current_thread_name; }
const std::vector<std::string>& process_args() { return recorded_args; }

void exit_process(int code) {
  std::fflush(nullptr);
  std::_Exit(code);
}

namespace {

void report(const std::string& message, std::source_location at) {
  std::string report = "fatal error in thread '" + current_thread_name + "' at " + at.file_name() +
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
  if (ends_process_on_fatal) exit_process(101);
  throw FatalStop{std::move(message)};
}

void start(int argc, char** argv, void (*body)()) {
  recorded_args.assign(argv, argv + argc);
  set_thread_name("main");
  ends_process_on_fatal = true;
  try {
    body();
  } catch (const FatalStop&) {
    exit_process(101);
  }
  exit_process(0);
}

}  // namespace trama
