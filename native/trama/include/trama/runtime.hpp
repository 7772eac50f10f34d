#pragma once
// What the application needs of a window system: an event loop and windows with webviews.
#include <memory>
#include <string>
#include <string_view>

#include "trama/config.hpp"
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
};

// The window system of this platform.
std::unique_ptr<Runtime> default_runtime();

}  // namespace trama
