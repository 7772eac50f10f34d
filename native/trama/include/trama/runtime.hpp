#pragma once
// What the application needs of a window system: an event loop and windows with webviews.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "trama/config.hpp"
#include "trama/desktop.hpp"
#include "trama/error.hpp"

namespace trama {

class App;

class Window {
 public:
  virtual ~Window() = default;
  virtual const std::string& label() const = 0;
  virtual void show() = 0;
  // Queued to the event loop.
  virtual void close() = 0;
  // The labels of the webviews that the window shows; by default its one webview, which bears
  // the window's own label.
  virtual std::vector<std::string> webview_labels() const { return {label()}; }
};

class Runtime {
 public:
  virtual ~Runtime() = default;
  // Creates the event loop on the calling thread.
  virtual Result<void> init() = 0;
  // Runs the loop until it ends; answers its exit code. Calls app.on_ready() once it runs.
  virtual int run(App& app) = 0;
  virtual Result<Window*> create_window(App& app, const WindowConfig& config) = 0;
  virtual Window* find_window(std::string_view label) = 0;
  // The window that shows the webview of this label, or null; by default the window of that
  // label (each window shows one webview bearing its own label).
  virtual Window* webview_window(std::string_view webview_label) { return find_window(webview_label); }
  // Dialogs, default handlers and the main thread. A window system without them answers every
  // dialog with an exception and every address with an error.
  virtual Desktop& desktop();
};

// The window system of this platform.
std::unique_ptr<Runtime> default_runtime();

}  // namespace trama
