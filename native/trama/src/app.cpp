/*
 * Assembles and runs the application. Builder collects plugins, an invoke handler and directories.
 * build moves them into a new App, initialises the runtime, makes a random bridge key, sets up the
 * filesystem scope and adds the core plugins and the channel plugin. Only after that does it call
 * each user plugin's setup with its configuration section. on_ready creates the configured
 * windows, and run hands control to the runtime and exits the process with its result.
 */
#include "trama/app.hpp"

#include <sys/random.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "core_plugins/commands.hpp"

#include "trama/process.hpp"

namespace trama {
namespace {

constexpr std::string_view kCorePlugins[] = {"path",      "event", "window", "webview",
                                             "app",       "resources", "image", "menu"};
constexpr std::string_view kChannelPlugin = "__TRAMA_CHANNEL__";

// 16 bytes from the system's random source, as hexadecimal digits.
Result<std::string> random_bridge_key() {
  // Reads until all 16 bytes are filled, retrying on EINTR. Any other error fails the build.
  unsigned char bytes[16];
  std::size_t got = 0;
  while (got < sizeof bytes) {
    const ssize_t n = getrandom(bytes + got, sizeof bytes - got, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail(std::string("cannot make the bridge key: ") + std::strerror(errno));
    }
    got += static_cast<std::size_t>(n);
  }
  static constexpr char digits[] = "0123456789abcdef";
  std::string key;
  // Each byte gives two lowercase hex digits, so the key is 32 characters long.
  for (unsigned char b : bytes) {
    key += digits[b >> 4];
    key += digits[b & 0xf];
  }
  return key;
}

std::vector<std::string> names_of(const std::vector<std::unique_ptr<Plugin>>& plugins) {
  std::vector<std::string> names;
  for (const auto& p : plugins) names.push_back(p->name());
  return names;
}

}  // namespace

Builder::Builder() : handler_(default_invoke_handler) {}

Builder& Builder::plugin(std::unique_ptr<Plugin> plugin) {
  auto checked = checked_plugin(std::move(plugin)).expect("valid plugin");
  // A plugin whose name is already present replaces the earlier one, which is removed before the
  // new one is appended.
  std::erase_if(plugins_, [&](const auto& p) { return p->name() == checked->name(); });
  plugins_.push_back(std::move(checked));
  return *this;
}

Builder& Builder::invoke_handler(InvokeHandler handler) {
  handler_ = std::move(handler);
  return *this;
}

Builder& Builder::directories(DirectoryEnv env) {
  directories_ = std::move(env);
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
  // Without explicit directories, those of the running process are used.
  app->directories_ = directories_ ? std::move(*directories_) : DirectoryEnv::of_process();

  // The runtime is initialised first. If that fails, the error is returned and the partly built
  // App is released.
  if (auto loop = app->runtime_->init(); !loop) return loop.error();
  auto key = random_bridge_key();
  if (!key) return key.error();
  app->bridge_key_ = std::move(key.value());
  app->fs_scope_ = std::make_unique<FsScope>(app->context_.authority, app->directories_,
                                             app->context_.configuration.identifier);

  // Core plugins come first and the channel plugin last. find_plugin searches core plugins before
  // user ones, so a user plugin with a core name is never found by that name.
  for (std::string_view name : kCorePlugins) app->core_plugins_.push_back(core_plugin(name));
  app->states_.set(Env{process_args()});
  app->core_plugins_.push_back(core_plugin(kChannelPlugin));

  const nlohmann::json& sections = app->context_.configuration.plugins;
  for (const auto& plugin : app->plugins_) {
    auto section = sections.find(plugin->name());
    // A plugin with no section in the configuration receives a null JSON value.
    plugin->setup(*app, section == sections.end() ? nlohmann::json() : *section);
  }
  return app;
}

std::vector<std::string> App::plugin_names() const {
  std::vector<std::string> names = names_of(core_plugins_);
  for (auto& name : names_of(plugins_)) names.push_back(std::move(name));
  return names;
}

Plugin* App::find_plugin(std::string_view name) const {
  for (const auto* list : {&core_plugins_, &plugins_})
    for (const auto& plugin : *list)
      if (plugin->name() == name) return plugin.get();
  return nullptr;
}

Window* App::get_window(std::string_view label) const {
  Window* window = runtime_->webview_window(label);
  if (!window) return nullptr;
  // Only a window whose webviews all carry the window's own label counts. Any other webview label
  // gives nullptr.
  for (const std::string& webview : window->webview_labels())
    if (webview != window->label()) return nullptr;
  return window;
}

App::Admission App::admit(std::string_view key, std::string_view window, std::string_view webview,
                          const CallOrigin& origin) {
  // authority_lock_ serialises callers' reads of the authority.
  std::lock_guard lock(authority_lock_);
  const AccessAuthority& authority = context_.authority;
  return Admission{authority.admitting_entries(key, window, webview, origin),
                   authority.has_app_manifest()};
}

void App::on_ready() {
  for (const WindowConfig& window : context_.configuration.app.windows) {
    // Windows not marked for creation are skipped, and a failed creation is reported through
    // fatal.
    if (!window.create) continue;
    if (auto created = runtime_->create_window(*this, window); !created)
      fatal("Failed to setup app: " + created.error().message);
  }
}

void App::run() { exit_process(runtime_->run(*this)); }

}  // namespace trama
