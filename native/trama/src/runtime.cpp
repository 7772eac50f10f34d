/*
 * Keeps a runtime's open windows by label. Windows are created through create_window_impl and
 * moved aside when they close, and the last close asks the runtime to quit with status 0. A
 * fallback desktop answers open_uri with an error and throws from every dialog and from post.
 * page_address turns a relative page into an address under kOrigin.
 */
#include "trama/runtime.hpp"

#include <stdexcept>

#include "assets/serve.hpp"

namespace trama {
namespace {

class NoDesktop final : public Desktop {
 public:
  void save_dialog(SaveDialogOptions, std::function<void(std::optional<std::string>)>) override {
    unavailable();
  }
  void open_dialog(OpenDialogOptions,
                   std::function<void(std::optional<std::vector<std::string>>)>) override {
    unavailable();
  }
  void message_dialog(MessageDialogOptions, std::function<void(bool)>) override { unavailable(); }
  Result<void> open_uri(const std::string&) override {
    return fail("this window system cannot open addresses");
  }
  void post(std::function<void()>) override { unavailable(); }

 private:
  [[noreturn]] static void unavailable() {
    throw std::runtime_error("this window system offers no dialogs");
  }
};

}  // namespace

Desktop& Runtime::desktop_impl() {
  // A single stateless instance, returned on every call.
  static NoDesktop none;
  return none;
}

std::string page_address(std::string_view url) {
  // Anything containing "://" is taken as a full address and returned unchanged; "about.html"
  // becomes kOrigin followed by "/about.html".
  if (url.find("://") != std::string_view::npos) return std::string(url);
  return std::string(kOrigin) + "/" + std::string(url);
}

Result<Window*> Runtime::create_window(App& app, const WindowConfig& config) {
  // Labels are unique: a second window with a label already open is refused before anything is
  // created.
  if (open_.count(config.label))
    return fail("a window labeled '" + config.label + "' already exists");
  auto created = create_window_impl(app, config, page_address(config.url));
  if (!created) return created.error();
  // The raw pointer is taken before the owning pointer is moved into the map; it stays valid while
  // the window is held in open_ or closed_.
  Window* window = created.value().get();
  open_.emplace(config.label, std::move(created.value()));
  return window;
}

Window* Runtime::find_window(std::string_view label) const {
  auto it = open_.find(label);
  return it == open_.end() ? nullptr : it->second.get();
}

std::vector<Window*> Runtime::windows() const {
  std::vector<Window*> all;
  for (const auto& [label, window] : open_) all.push_back(window.get());
  return all;
}

void Runtime::window_closed(std::string_view label) {
  if (auto it = open_.find(label); it != open_.end()) {
    // The closing window is moved into closed_ rather than destroyed, so its object stays alive
    // after it leaves the map.
    closed_.push_back(std::move(it->second));
    open_.erase(it);
  }
  // This runs even when the label was not found, so a close with no windows left open always
  // quits.
  if (open_.empty()) quit_impl(0);
}

}  // namespace trama
