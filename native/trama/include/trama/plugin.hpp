#pragma once
// Plugins: named bundles of commands, page scripts and set-up steps.
#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "trama/error.hpp"
#include "trama/invoke.hpp"

namespace trama {

class App;

// A plugin's commands by name. Each is of one of three kinds:
// - sync: runs on the main thread; its value or its error is the answer;
// - worker: runs on a worker thread, for work that may block (files); its reply or its error is
//   the answer, and one that throws is answered with the exception's text;
// - answering: is handed the call and answers it itself, at once or later (a dialog's choice).
class CommandTable {
 public:
  using Sync = std::function<Result<nlohmann::json>(Invoke&)>;
  using Worker = std::function<Result<Reply>(const Invoke&)>;
  using Answering = std::function<void(Invoke&)>;

  // Each adds the command, or replaces one of the same name.
  CommandTable& sync(std::string name, Sync command);
  CommandTable& worker(std::string name, Worker command);
  CommandTable& answering(std::string name, Answering command);

  // Runs the command that the call names and answers true; false, answering nothing, when the
  // table has no such command.
  bool invoke(Invoke& invoke) const;

 private:
  std::map<std::string, std::variant<Sync, Worker, Answering>, std::less<>> commands_;
};

class Plugin {
 public:
  virtual ~Plugin() = default;
  const std::string& name() const { return name_; }
  // Script that the framework injects into every page, if any.
  virtual std::optional<std::string_view> page_script() const { return std::nullopt; }
  // Runs once when the application is built, with the plugin's configuration section
  // (null when the configuration has none).
  virtual void setup(App&, const nlohmann::json& /*config*/) {}
  // Handles "plugin:<name>|<command>". Answers false when the plugin has no such command. By
  // default, the command of the plugin's table.
  virtual bool invoke(Invoke& invoke) { return commands_.invoke(invoke); }

 protected:
  explicit Plugin(std::string name, CommandTable commands = {})
      : name_(std::move(name)), commands_(std::move(commands)) {}
  CommandTable& commands() { return commands_; }

 private:
  std::string name_;
  CommandTable commands_;
};

// The names that the framework keeps for itself.
inline constexpr std::string_view kReservedPluginNames[] = {"core", "trama"};

// A plugin whose name is reserved is refused with the reason.
Result<std::unique_ptr<Plugin>> checked_plugin(std::unique_ptr<Plugin> plugin);

}  // namespace trama
