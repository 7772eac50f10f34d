#include "trama/process.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <new>

#include "process/process_guard.hpp"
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

namespace {

// A closed standard descriptor would be taken by the next file or socket opened, and whatever a
// library writes to standard output or error would land there: give each closed one /dev/null.
void fill_closed_standard_descriptors() {
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
    if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    // The lower ones are open, so this takes fd itself.
    const int null = open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY);
    if (null >= 0 && null != fd) {
      dup2(null, fd);
      close(null);
    }
  }
}

// Writing to a pipe whose reader has gone then fails with EPIPE, which the writer reports,
// instead of ending the process silently. A handler rather than SIG_IGN, so that programs this
// process starts begin with the default disposition.
void on_broken_pipe(int) {}

void report_broken_pipes() {
  struct sigaction action {};
  action.sa_handler = on_broken_pipe;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(SIGPIPE, &action, nullptr);
}

}  // namespace

void start(int argc, char** argv, void (*body)()) {
  fill_closed_standard_descriptors();
  report_broken_pipes();
  recorded_args.assign(argv, argv + argc);
  set_thread_name("main");
  detail::set_fatal_ends_process(true);
  try {
    body();
  } catch (const FatalStop&) {
    exit_process(101);
  } catch (const std::bad_alloc&) {
    std::terminate();  // out of memory: the C++ run time reports it and aborts
  } catch (...) {
    report_fatal(current_exception_text());
    exit_process(101);
  }
  exit_process(0);
}

}  // namespace trama
