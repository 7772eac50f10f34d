#pragma once
// One call of the page: a command, its arguments and the means to answer it exactly once.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "trama/acl.hpp"

namespace trama {

class App;
class Window;

// An open file descriptor, closed by whoever owns it last.
class UniqueFd {
 public:
  UniqueFd() = default;
  explicit UniqueFd(int fd) noexcept : fd_(fd) {}
  UniqueFd(UniqueFd&& other) noexcept : fd_(other.release()) {}
  UniqueFd& operator=(UniqueFd&& other) noexcept {
    if (this != &other) reset(other.release());
    return *this;
  }
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;
  ~UniqueFd() { reset(); }

  int get() const { return fd_; }
  // Hands the descriptor over; this holder is empty afterwards.
  int release() noexcept {
    int fd = fd_;
    fd_ = -1;
    return fd;
  }
  // Closes the held descriptor, if any, and holds fd instead.
  void reset(int fd = -1) noexcept;
  explicit operator bool() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};

// What the page receives for one call.
struct Reply {
  enum class Kind { json, error, file };
  Kind kind = Kind::json;
  // json: the value; error: the error value (a JSON string for texts); file: the file's path.
  nlohmann::json value;
  // file: an open descriptor positioned at 0, read to its end by the page.
  UniqueFd file;

  static Reply json_value(nlohmann::json value);
  static Reply error_text(std::string text);
  // `path` names the file in the page's error texts, should reading it fail.
  static Reply file_of(UniqueFd fd, std::string path = {});
};

// Delivers the answer of one call. Called at most once per call, from any thread; the backend
// marshals the reply to the main thread itself. The function, and what it captures, may also be
// destroyed on any thread (the last copy of an invocation may go away on a worker).
using Responder = std::function<void(Reply)>;

struct Invoke {
  // Application commands: the name; plugin commands: the part after "|" (set by the dispatch).
  std::string command;
  // The full key as the page gave it ("plugin:fs|read_text_file", "close_splashscreen").
  std::string key;
  // The JSON arguments: an object, or null when a raw body was sent.
  nlohmann::json args;
  // The raw request body, if one was sent.
  std::optional<std::vector<std::uint8_t>> body;
  // Request headers, names in lower case.
  std::map<std::string, std::string, std::less<>> headers;
  // The window whose webview made the call, and that webview's label.
  Window* window = nullptr;
  std::string webview_label;
  // The entries of the access list that admitted the call (none for application commands).
  std::vector<CommandGrant> admitting;
  // The application that dispatches the call (set by the dispatch).
  App* app = nullptr;

  // Installs the function that delivers the answer. Every copy of this invocation shares it and
  // its once-only flag: the first answer given through any copy is delivered, later ones are
  // ignored. When the last copy goes away unanswered, the call is answered with an error.
  void set_responder(Responder responder);

  void respond(Reply reply) const;
  void resolve(nlohmann::json value) const { respond(Reply::json_value(std::move(value))); }
  void reject(std::string text) const { respond(Reply::error_text(std::move(text))); }
  void resolve_file(UniqueFd fd, std::string path = {}) const {
    respond(Reply::file_of(std::move(fd), std::move(path)));
  }
  // Whether an answer was given (or the call discarded).
  bool answered() const;
  // Drops the call for good: it is never answered.
  void discard() const;

 private:
  struct Answer;
  std::shared_ptr<Answer> answer_;
};

// The application's command handler: answers true when it took (and answered) the call, false
// when it did not (and answered nothing).
using InvokeHandler = std::function<bool(Invoke&)>;

// The framework's default handler takes no command.
inline bool default_invoke_handler(Invoke&) { return false; }

}  // namespace trama
