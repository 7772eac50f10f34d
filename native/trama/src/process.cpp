#include "trama/process.hpp"

#include <cstdio>
#include <cstdlib>

#include "process_guard.hpp"
#include "trama/error.hpp"

namespace trama {
namespace {

thread_local std::string current_thread_name = "<unnamed>";
// Set on the thread that start() runs: a fatal stop there ends the process at once.
thread_local bool ends_process_on_fatal = false;
std::vector<std::string> recorded_args;

}  // namespace

namespace detail {
void set_fatal_ends_process(bool ends) { ends_process_on_fatal = ends; }
bool fatal_ends_process() { return ends_process_on_fatal; }
}  // namespace detail

void set_thread_name(std::string name) { current_thread_name = std::move(name); }
const std::string& thread_name() { return current_thread_name; }
const std::vector<std::string>& process_args() { return recorded_args; }

void exit_process(int code) {
  std::fflush(nullptr);
  std::_Exit(code);
}

void start(int argc, char** argv, void (*body)()) {
  recorded_args.assign(argv, argv + argc);
  set_thread_name("main");
  detail::set_fatal_ends_process(true);
  try {
    body();
  } catch (const FatalStop&) {
    exit_process(101);
  }
  exit_process(0);
}

}  // namespace trama
