#pragma once
// The application builder and the application.
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "trama/context.hpp"
#include "trama/desktop.hpp"
#include "trama/error.hpp"
#include "trama/fs_scope.hpp"
#include "trama/invoke.hpp"
#include "trama/paths.hpp"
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
  // The registered plugin of that name (the framework's own included), or null.
  Plugin* find_plugin(std::string_view name) const;
  const InvokeHandler& invoke_handler() const { return handler_; }
  Runtime& runtime() { return *runtime_; }
  Desktop& desktop() { return runtime_->desktop(); }
  // The window labelled so: the window that shows the webview of that label, provided every
  // webview in it bears the window's own label; null otherwise.
  Window* get_window(std::string_view label) const;

  // The key that every page's bridge set-up carries: 32 hexadecimal digits, made at random
  // when the application was built.
  const std::string& bridge_key() const { return bridge_key_; }
  // Where the base directories lie.
  const DirectoryEnv& directories() const { return directories_; }
  // The file-system scope of the access list, with the files admitted while the program runs.
  FsScope& fs_scope() { return *fs_scope_; }

  // What the access authority says of a call, asked under its lock.
  struct Admission {
    std::optional<std::vector<CommandGrant>> entries;  // the admitting entries, if any
    bool app_manifest = false;                          // has_app_manifest()
  };
  Admission admit(std::string_view key, std::string_view window, std::string_view webview,
                  const CallOrigin& origin);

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
  std::string bridge_key_;
  DirectoryEnv directories_;
  std::unique_ptr<FsScope> fs_scope_;
  std::mutex authority_lock_;
};

class Builder {
 public:
  // The framework's defaults: no plugin, no state, the default command handler.
  Builder();

  // Adds a plugin after removing any of an equal name. A reserved name is a fatal stop.
  Builder& plugin(std::unique_ptr<Plugin> plugin);
  Builder& invoke_handler(InvokeHandler handler);
  // Where base directories are resolved; the running process's environment and executable by
  // default.
  Builder& directories(DirectoryEnv env);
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
  std::optional<DirectoryEnv> directories_;
};

}  // namespace trama
