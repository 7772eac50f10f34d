#pragma once
// One call of the page: a command name, its arguments and the means to answer it once.
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

namespace trama {

class Window;

struct Invoke {
  std::string command;
  nlohmann::json args;
  // The window whose webview made the call.
  Window* window = nullptr;
  // Answers the call: success with a JSON value, or an error text.
  std::function<void(nlohmann::json)> resolve;
  std::function<void(std::string)> reject;
};

// The application's command handler: answers true when it took (and answered) the call.
using InvokeHandler = std::function<bool(Invoke&)>;

// The framework's default handler takes no command.
inline bool default_invoke_handler(Invoke&) { return false; }

}  // namespace trama
