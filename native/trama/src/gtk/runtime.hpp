#pragma once
// The GTK backend's runtime: GTK's main loop, the windows, and the web context they share.
#include <memory>

#include "gobject.hpp"
#include "trama/runtime.hpp"
#include "web_context.hpp"

namespace trama::gtk {

class GtkRuntime final : public Runtime {
 public:
  GtkRuntime() = default;

 private:
  Result<void> init_impl() override;
  int run_impl(App& app) override;
  Result<std::unique_ptr<Window>> create_window_impl(App& app, const WindowConfig& config,
                                                     const std::string& url) override;
  void quit_impl(int code) override;
  Desktop& desktop_impl() override;

  // Made with the first window.
  Result<WebContext*> web_context(App& app);

  App* app_ = nullptr;
  GMainLoopPtr loop_;
  std::unique_ptr<WebContext> web_context_;
  std::unique_ptr<Desktop> desktop_;
  int exit_code_ = 0;
};

}  // namespace trama::gtk
