#include "trama/runtime.hpp"

#include "trama/serve.hpp"

namespace trama {

std::string page_address(std::string_view url) {
  if (url.find("://") != std::string_view::npos) return std::string(url);
  return std::string(kOrigin) + "/" + std::string(url);
}

Result<Window*> Runtime::create_window(App& app, const WindowConfig& config) {
  if (open_.count(config.label))
    return fail("a window labeled '" + config.label + "' already exists");
  auto created = create_window_impl(app, config, page_address(config.url));
  if (!created) return created.error();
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
    closed_.push_back(std::move(it->second));
    open_.erase(it);
  }
  if (open_.empty()) quit_impl(0);
}

}  // namespace trama
