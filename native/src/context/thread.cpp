#include "context/thread.hpp"

#include <pthread.h>
#include <unistd.h>

#include <cstring>
#include <exception>
#include <new>
#include <optional>
#include <string>

#include "trama/error.hpp"
#include "trama/process.hpp"

namespace varneler_lib {
namespace {

constexpr std::size_t kContextStackSize = 8 * 1024 * 1024;
// The kernel keeps at most 15 bytes of a thread's name.
constexpr const char* kContextThreadName = "gen-app-context";

struct ContextJob {
  trama::AppContext (*build)();
  std::optional<trama::AppContext> context;
};

void* build_context_thread(void* arg) {
  pthread_setname_np(pthread_self(), kContextThreadName);
  trama::set_thread_name("create-generated-app-context");
  auto* job = static_cast<ContextJob*>(arg);
  try {
    job->context.emplace(job->build());
  } catch (const trama::FatalStop&) {
    // The report has been written; the joining thread ends the process.
  } catch (const std::bad_alloc&) {
    std::terminate();  // out of memory: the C++ run time reports it and aborts
  } catch (...) {
    trama::report_fatal(trama::current_exception_text());
  }
  return nullptr;
}

}  // namespace

trama::AppContext build_context_on_own_thread(trama::AppContext (*build)()) {
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  pthread_attr_setstacksize(&attributes, kContextStackSize);
  ContextJob job{build, std::nullopt};
  pthread_t thread;
  int error = pthread_create(&thread, &attributes, build_context_thread, &job);
  pthread_attr_destroy(&attributes);
  if (error != 0)
    trama::fatal(std::string("unable to create thread with 8MiB stack: ") + std::strerror(error));
  pthread_join(thread, nullptr);
  if (!job.context) {
    static constexpr char line[] = "the generated application context failed during its creation\n";
    [[maybe_unused]] auto written = ::write(STDERR_FILENO, line, sizeof line - 1);
    trama::exit_process(101);
  }
  return std::move(*job.context);
}

}  // namespace varneler_lib
