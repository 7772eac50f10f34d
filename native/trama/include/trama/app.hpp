#pragma once
// The application builder and the application.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "trama/context.hpp"
#include "trama/error.hpp"
#include "trama/invoke.hpp"
#include "trama/plugin.hpp"
#include "trama/runtime.hpp"
#include "trama/state.hpp"

namespace trama {

// The framework's state with the process's argument list.
struct Env {
  std::vector<std::string> args;
};

class App {
 public:
  const AppContext& context() const { return context_; }
  StateStore& state() { return states_; }
  const std::vector<std::unique_ptr<Plugin>>& plugins() const { return plugins_; }
  // The framework's own plugins followed by the application's, in registration order.
  std::vector<std::string> plugin_names() const;
  const InvokeHandler& invoke_handler() const { return handler_; }
  Runtime& runtime() { return *runtime_; }
  Window* get_window(std::string_view label) const { return runtime_->find_window(label); }

  // Runs the event loop; the process ends inside it with the loop's exit code.
  [[noreturn]] void run();
  // Called by the runtime once the loop runs: creates the configured windows.
  void on_ready();

 private:
  friend class Builder;
  App() = default;

  AppContext context_;
  std::vector<std::unique_ptr<Plugin>> core_plugins_;
  std::vector<std::unique_ptr<Plugin>> plugins_;
  InvokeHandler handler_;
  StateStore states_;
  std::unique_ptr<Runtime> runtime_;
};

class Builder {
 public:
  // The framework's defaults: no plugin, no state, the default command handler.
  Builder();

  // Adds a plugin after removing any of an equal name. A reserved name is a fatal stop.
  Builder& plugin(std::unique_ptr<Plugin> plugin);
  Builder& invoke_handler(InvokeHandler handler);
  // Hands a state to the store; a second state of a type is a fatal stop.
  template <class T>
  Builder& manage(T value) {
    if (!states_.set(std::move(value)))
      fatal("state for type '" + type_name(typeid(T)) + "' is already being managed");
    return *this;
  }

  std::vector<std::string> plugin_names() const;
  const InvokeHandler& handler() const { return handler_; }

  // Builds the application on the calling thread, on the window system given
  // (trama::make_gtk_runtime(), say).
  Result<std::unique_ptr<App>> build(AppContext context, std::unique_ptr<Runtime> runtime);

 private:
  std::vector<std::unique_ptr<Plugin>> plugins_;
  InvokeHandler handler_;
  StateStore states_;
};

}  // namespace trama
