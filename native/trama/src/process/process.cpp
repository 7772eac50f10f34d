#include "trama/process.hpp"

#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <map>
#include <mutex>
#include <new>
#include <thread>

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

namespace {

// Has `handler` take the signal, restarting the system calls it interrupts.
void handle_signal(int signal, void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(signal, &action, nullptr);
}

}  // namespace

namespace {

// The scratch files still held, each by its own descriptor of its folder and its name there.
// Never destroyed: the process may end while other threads still use it.
struct Scratch {
  int dir;
  std::string name;
};
struct ScratchList {
  std::mutex lock;
  std::map<int, Scratch> held;
  int next = 0;
};
ScratchList& scratch_list() {
  static ScratchList* list = new ScratchList;
  return *list;
}

// With the list's lock held.
void remove_held_files(ScratchList& list) {
  for (const auto& [slot, file] : list.held) ::unlinkat(file.dir, file.name.c_str(), 0);
}

// SIGTERM and SIGINT: the handler only hands the signal to a thread of its own, which removes the
// held files under the list's lock (so that none is made in between) and then ends the process
// by the same signal with its default action. A second signal ends the process at once.
int end_signal_pipe[2] = {-1, -1};
std::atomic<int> end_signals{0};

void on_end_signal(int signal) {
  if (end_signals.fetch_add(1) > 0 || end_signal_pipe[1] < 0) {
    std::signal(signal, SIG_DFL);
    std::raise(signal);
    return;
  }
  const auto byte = static_cast<unsigned char>(signal);
  [[maybe_unused]] const ssize_t sent = ::write(end_signal_pipe[1], &byte, 1);
}

[[noreturn]] void end_by_signal() {
  unsigned char byte = 0;
  while (::read(end_signal_pipe[0], &byte, 1) < 0 && errno == EINTR) {
  }
  const int signal = byte;
  ScratchList& list = scratch_list();
  list.lock.lock();  // kept to the end
  remove_held_files(list);
  std::signal(signal, SIG_DFL);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, signal);
  pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
  std::raise(signal);
  std::_Exit(128 + signal);  // not reached: the default action of both ends the process
}

void watch_end_signals() {
  static std::once_flag once;
  std::call_once(once, [] {
    if (::pipe2(end_signal_pipe, O_CLOEXEC) != 0) return;
    std::thread(end_by_signal).detach();
    for (const int signal : {SIGTERM, SIGINT}) {
      struct sigaction previous {};
      sigaction(signal, nullptr, &previous);
      if ((previous.sa_flags & SA_SIGINFO) || previous.sa_handler != SIG_DFL) continue;
      handle_signal(signal, on_end_signal);
    }
  });
}

}  // namespace

void exit_process(int code) {
  std::fflush(nullptr);
  ScratchList& list = scratch_list();
  list.lock.lock();  // kept to the end
  remove_held_files(list);
  std::_Exit(code);
}

std::optional<ScratchFile> ScratchFile::make(int dir, const std::string& name,
                                             const std::function<bool()>& create) {
  watch_end_signals();
  ScratchList& list = scratch_list();
  std::lock_guard hold(list.lock);
  if (!create()) return std::nullopt;
  const int own = ::fcntl(dir, F_DUPFD_CLOEXEC, 0);
  if (own < 0) {
    const int error = errno;
    ::unlinkat(dir, name.c_str(), 0);
    errno = error;
    return std::nullopt;
  }
  const int slot = list.next++;
  list.held.emplace(slot, Scratch{own, name});
  return ScratchFile(slot);
}

ScratchFile::ScratchFile(ScratchFile&& other) noexcept : slot_(other.slot_) { other.slot_ = -1; }

ScratchFile& ScratchFile::operator=(ScratchFile&& other) noexcept {
  if (this != &other) {
    this->~ScratchFile();
    slot_ = other.slot_;
    other.slot_ = -1;
  }
  return *this;
}

ScratchFile::~ScratchFile() {
  if (slot_ < 0) return;
  settle([this] {
    const Scratch& file = scratch_list().held.at(slot_);
    return ::unlinkat(file.dir, file.name.c_str(), 0) == 0;
  });
}

bool ScratchFile::settle(const std::function<bool()>& done) {
  if (slot_ < 0) return false;
  ScratchList& list = scratch_list();
  std::lock_guard hold(list.lock);
  const bool settled = done();
  const int error = errno;
  auto held = list.held.find(slot_);
  ::close(held->second.dir);
  list.held.erase(held);
  slot_ = -1;
  errno = error;
  return settled;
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
  handle_signal(SIGPIPE, on_broken_pipe);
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
