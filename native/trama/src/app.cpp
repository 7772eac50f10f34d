#include "trama/app.hpp"

#include <algorithm>

#include "trama/process.hpp"

namespace trama {
namespace {

// The framework's own plugins; their commands are served by the framework itself.
class CorePlugin final : public Plugin {
 public:
  explicit CorePlugin(std::string name) : Plugin(std::move(name)) {}
};

constexpr std::string_view kCorePlugins[] = {"path",      "event", "window", "webview",
                                             "app",       "resources", "image", "menu"};
constexpr std::string_view kChannelPlugin = "__TRAMA_CHANNEL__";

std::vector<std::string> names_of(const std::vector<std::unique_ptr<Plugin>>& plugins) {
  std::vector<std::string> names;
  for (const auto& p : plugins) names.push_back(p->name());
  return names;
}

}  // namespace

Builder::Builder() : handler_(default_invoke_handler) {}

Builder& Builder::plugin(std::unique_ptr<Plugin> plugin) {
  auto checked = checked_plugin(std::move(plugin)).expect("valid plugin");
  std::erase_if(plugins_, [&](const auto& p) { return p->name() == checked->name(); });
  plugins_.push_back(std::move(checked));
  return *this;
}

Builder& Builder::invoke_handler(InvokeHandler handler) {
  handler_ = std::move(handler);
  return *this;
}

std::vector<std::string> Builder::plugin_names() const { return names_of(plugins_); }

Result<std::unique_ptr<App>> Builder::build(AppContext context, std::unique_ptr<Runtime> runtime) {
  std::unique_ptr<App> app(new App());
  app->context_ = std::move(context);
  app->plugins_ = std::move(plugins_);
  app->handler_ = std::move(handler_);
  app->states_ = std::move(states_);
  app->runtime_ = std::move(runtime);

  if (auto loop = app->runtime_->init(); !loop) return loop.error();

  for (std::string_view name : kCorePlugins)
    app->core_plugins_.push_back(std::make_unique<CorePlugin>(std::string(name)));
  app->states_.set(Env{process_args()});
  app->core_plugins_.push_back(std::make_unique<CorePlugin>(std::string(kChannelPlugin)));

  const nlohmann::json& sections = app->context_.configuration.plugins;
  for (const auto& plugin : app->plugins_) {
    auto section = sections.find(plugin->name());
    plugin->setup(*app, section == sections.end() ? nlohmann::json() : *section);
  }
  return app;
}

std::vector<std::string> App::plugin_names() const {
  std::vector<std::string> names = names_of(core_plugins_);
  for (auto& name : names_of(plugins_)) names.push_back(std::move(name));
  return names;
}

void App::on_ready() {
  for (const WindowConfig& window : context_.configuration.app.windows) {
    if (!window.create) continue;
    if (auto created = runtime_->create_window(*this, window); !created)
      fatal("Failed to setup app: " + created.error().message);
  }
}

void App::run() { exit_process(runtime_->run(*this)); }

}  // namespace trama
