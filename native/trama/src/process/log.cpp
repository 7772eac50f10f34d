#include "trama/log.hpp"

#include <atomic>

namespace trama {
namespace {
std::atomic<Logger> installed{nullptr};
}

Logger set_logger(Logger l) { return installed.exchange(l); }
Logger logger() { return installed.load(std::memory_order_acquire); }

}  // namespace trama
