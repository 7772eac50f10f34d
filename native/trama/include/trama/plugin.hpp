#pragma once
// Plugins: named bundles of commands, page scripts and set-up steps.
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "trama/error.hpp"

namespace trama {

class App;
struct Invoke;

class Plugin {
 public:
  virtual ~Plugin() = default;
  const std::string& name() const { return name_; }
  // Script that the framework injects into every page, if any.
  virtual std::optional<std::string_view> page_script() const { return std::nullopt; }
  // Runs once when the application is built, with the plugin's configuration section
  // (null when the configuration has none).
  virtual void setup(App&, const nlohmann::json& /*config*/) {}
  // Handles "plugin:<name>|<command>". Answers false when the plugin has no such command.
  virtual bool invoke(Invoke&) { return false; }

 protected:
  explicit Plugin(std::string name) : name_(std::move(name)) {}

 private:
  std::string name_;
};

// The names that the framework keeps for itself.
inline constexpr std::string_view kReservedPluginNames[] = {"core", "trama"};

// A plugin whose name is reserved is refused with the reason.
Result<std::unique_ptr<Plugin>> checked_plugin(std::unique_ptr<Plugin> plugin);

}  // namespace trama
