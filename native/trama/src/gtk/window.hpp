#pragma once
// A top-level GTK window holding one webview.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <functional>
#include <memory>
#include <string>

#include "trama/runtime.hpp"

namespace trama {
class App;
}

namespace trama::gtk {

class GtkWindowHandle final : public Window {
 public:
  GtkWindowHandle(std::string label, GtkWidget* window, WebKitWebView* view)
      : Window(std::move(label)), window_(window), view_(view) {}
  void show() override;
  void close() override;
  GtkWidget* widget() const { return window_; }
  WebKitWebView* view() const { return view_; }

 private:
  // Owned by GTK: a top-level window lives until it is destroyed, its view inside it.
  GtkWidget* window_;
  WebKitWebView* view_;
};

// Makes the window with the configuration's options and a webview on the context, loads `url`
// into it and shows it if the configuration says so. `destroyed` runs with the label when the
// window is destroyed.
Result<std::unique_ptr<GtkWindowHandle>> create_gtk_window(
    App& app, const WindowConfig& config, const std::string& url, WebKitWebContext* context,
    std::function<void(const std::string& label)> destroyed);

}  // namespace trama::gtk
