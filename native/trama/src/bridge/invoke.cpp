/*
 * Implements Invoke's reply plumbing. The Reply factories build json, error or file replies. A
 * shared Answer holds the responder together with an atomic done flag, so at most one reply is
 * delivered, whichever holder of the Answer responds first.
 */
#include "trama/invoke.hpp"

#include <unistd.h>

#include <atomic>

namespace trama {

void UniqueFd::reset(int fd) noexcept {
  // Resetting to the descriptor already held does not close it.
  if (fd_ >= 0 && fd_ != fd) ::close(fd_);
  fd_ = fd;
}

Reply Reply::json_value(nlohmann::json value) {
  Reply reply;
  reply.kind = Kind::json;
  reply.value = std::move(value);
  return reply;
}

Reply Reply::error_text(std::string text) {
  Reply reply;
  reply.kind = Kind::error;
  reply.value = std::move(text);
  return reply;
}

Reply Reply::file_of(UniqueFd fd, std::string path) {
  Reply reply;
  reply.kind = Kind::file;
  reply.value = std::move(path);
  reply.file = std::move(fd);
  return reply;
}

struct Invoke::Answer {
  explicit Answer(Responder r) : responder(std::move(r)) {}
  // When the last holder drops the Answer without a reply, the responder still gets an error text.
  // The exchange keeps this from racing a concurrent respond into two replies.
  ~Answer() {
    if (!done.exchange(true) && responder)
      responder(Reply::error_text("the command ended without giving an answer"));
  }
  Responder responder;
  std::atomic<bool> done{false};
};

void Invoke::set_responder(Responder responder) {
  answer_ = std::make_shared<Answer>(std::move(responder));
}

void Invoke::respond(Reply reply) const {
  // exchange sets done and returns the old value, so only the first respond gets through. A
  // respond after discard is dropped as well.
  if (!answer_ || answer_->done.exchange(true)) return;
  if (answer_->responder) answer_->responder(std::move(reply));
}

bool Invoke::answered() const { return answer_ && answer_->done.load(); }

void Invoke::discard() const {
  if (answer_) answer_->done.store(true);
}

}  // namespace trama
