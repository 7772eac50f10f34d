// The shell plugin: addresses opened with the desktop's default handler.
#include <array>

#include "bridge/command_args.hpp"
#include "trama/app.hpp"
#include "trama/plugins.hpp"
#include "shell_page.hpp"

namespace trama::plugins {
namespace {

constexpr std::array<std::string_view, 4> kOpenable = {"http://", "https://", "mailto:", "tel:"};

Result<nlohmann::json> open(Invoke& invoke) {
  auto path = string_arg(invoke, "path");
  if (!path) return path.error();
  const std::string& address = path.value();
  bool openable = false;
  // Once one prefix matches, openable stays true for the rest of the loop.
  for (std::string_view scheme : kOpenable) openable = openable || address.starts_with(scheme);
  if (!openable)
    return fail("refused to open \"" + address +
                "\": only http://, https://, mailto: and tel: addresses are opened");
  // A failure from the desktop handler is passed back unchanged; success replies with JSON null.
  if (auto opened = invoke.app->desktop().open_uri(address); !opened) return opened.error();
  return nlohmann::json(nullptr);
}

class ShellPlugin final : public Plugin {
 public:
  ShellPlugin() : Plugin("shell") { commands().sync("open", open); }

  // The page script comes from generated code, and this plugin always supplies one.
  std::optional<std::string_view> page_script() const override {
    return generated::shell_page_script();
  }
};

}  // namespace

std::unique_ptr<Plugin> shell() { return std::make_unique<ShellPlugin>(); }

}  // namespace trama::plugins
