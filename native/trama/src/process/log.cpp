/*
 * Holds one process-wide logger, swapped atomically, and writes lines prefixed "trama: " to
 * standard error.
 */
#include "trama/log.hpp"

#include <unistd.h>

#include <atomic>
#include <string>

namespace trama {
namespace {
std::atomic<Logger> installed{nullptr};
}

// Hands back the previous logger so that a caller can restore it.
Logger set_logger(Logger l) { return installed.exchange(l); }
Logger logger() { return installed.load(std::memory_order_acquire); }

void write_to_standard_error(std::string_view line) {
  const std::string whole = "trama: " + std::string(line) + "\n";
  [[maybe_unused]] auto written = ::write(STDERR_FILENO, whole.data(), whole.size());
}

}  // namespace trama
