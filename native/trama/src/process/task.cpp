/*
 * Runs blocking jobs on a fixed set of worker threads, made on the first call to spawn_blocking.
 * push appends a job to a mutex-guarded queue and wakes one worker. Each worker takes jobs in
 * arrival order until the pool's destructor sets the stop flag. A FatalStop thrown by a job ends
 * the process with status 101. Any other exception is dropped, so the worker keeps running.
 */
#include "process/task.hpp"

#include <pthread.h>

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "trama/error.hpp"
#include "trama/process.hpp"

namespace trama {
namespace {

class Pool {
 public:
  explicit Pool(unsigned size) {
    for (unsigned i = 0; i < size; ++i)
      workers_.emplace_back([this] {
        pthread_setname_np(pthread_self(), "trama-worker");
        work();
      });
  }
  ~Pool() {
    {
      std::lock_guard lock(lock_);
      // The flag is set under the lock before notify_all, so no worker can miss the wakeup between
      // testing the predicate and going to sleep.
      stopping_ = true;
    }
    wake_.notify_all();
    for (auto& worker : workers_) worker.join();
  }
  void push(std::function<void()> fn) {
    {
      std::lock_guard lock(lock_);
      queue_.push_back(std::move(fn));
    }
    wake_.notify_one();
  }

 private:
  void work() {
    for (;;) {
      std::function<void()> fn;
      {
        std::unique_lock lock(lock_);
        wake_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
        // The queue is tested before the flag, so workers drain every queued job before returning,
        // even after stopping_ is set.
        if (queue_.empty()) return;  // stopping, and nothing left to do
        fn = std::move(queue_.front());
        queue_.pop_front();
      }
      try {
        fn();
      } catch (const FatalStop&) {
        exit_process(101);  // the report has been written
      } catch (...) {
      }
    }
  }

  std::mutex lock_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> queue_;
  bool stopping_ = false;
  std::vector<std::thread> workers_;
};

}  // namespace

void spawn_blocking(std::function<void()> fn) {
  // The clamp gives between two and four workers, and a hardware_concurrency of 0 (unknown)
  // becomes 2. A static local is built once and thread-safely, so concurrent first calls share one
  // pool.
  static Pool pool(std::clamp(std::thread::hardware_concurrency(), 2u, 4u));
  pool.push(std::move(fn));
}

}  // namespace trama
