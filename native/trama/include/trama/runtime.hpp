#pragma once
// What the application needs of a window system: an event loop and windows with webviews.
//
// The rules that do not depend on the window system live here, in the portable core: a label
// names at most one window, a bare page name is a page of the framework's own origin, and the
// loop ends when the last window has closed. A backend implements the *_impl hooks.
#include <map>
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
  const std::string& label() const { return label_; }
  virtual void show() = 0;
  // Queued to the event loop.
  virtual void close() = 0;
  // The labels of the webviews that the window shows.
  std::vector<std::string> webview_labels() const { return webview_labels_impl(); }

 protected:
  explicit Window(std::string label) : label_(std::move(label)) {}
  // By default the window's one webview, which bears the window's own label.
  virtual std::vector<std::string> webview_labels_impl() const { return {label()}; }

 private:
  std::string label_;
};

class Runtime {
 public:
  virtual ~Runtime() = default;
  Runtime() = default;
  Runtime(const Runtime&) = delete;
  Runtime& operator=(const Runtime&) = delete;

  // Creates the event loop on the calling thread.
  Result<void> init() { return init_impl(); }
  // Runs the loop until it ends; answers its exit code. Calls app.on_ready() once it runs.
  int run(App& app) { return run_impl(app); }
  // Creates the window and its webview and loads its page. Refuses a label that is in use; a
  // page address without a scheme is a page of the framework's origin ("index.html" is
  // "trama://localhost/index.html").
  Result<Window*> create_window(App& app, const WindowConfig& config);
  // The open window of that label, if any.
  Window* find_window(std::string_view label) const;
  // The open windows, by label.
  std::vector<Window*> windows() const;
  // The window that shows the webview of that label, or null.
  Window* webview_window(std::string_view webview_label) const {
    return webview_window_impl(webview_label);
  }
  // Dialogs, the desktop's default handlers and the main thread.
  Desktop& desktop() { return desktop_impl(); }

 protected:
  // The backend reports that the window of that label is gone; after the last one the loop
  // ends with exit code 0. The window object itself lives on until the process ends, since
  // callers may still hold it.
  void window_closed(std::string_view label);

  virtual Result<void> init_impl() = 0;
  virtual int run_impl(App& app) = 0;
  // Makes the window for the configuration, loading `url`, the full address of its page.
  virtual Result<std::unique_ptr<Window>> create_window_impl(App& app, const WindowConfig& config,
                                                             const std::string& url) = 0;
  // Ends the loop that run_impl runs, which then answers `code`.
  virtual void quit_impl(int code) = 0;
  // By default the window of that label: each window shows one webview bearing its own label.
  virtual Window* webview_window_impl(std::string_view webview_label) const {
    return find_window(webview_label);
  }
  // By default a desktop without dialogs: every dialog throws (the call is answered with the
  // exception's text) and every address is refused with an error.
  virtual Desktop& desktop_impl();

 private:
  std::map<std::string, std::unique_ptr<Window>, std::less<>> open_;
  std::vector<std::unique_ptr<Window>> closed_;
};

// The full address of a window's page: `url` itself when it names a scheme, otherwise the page
// of that name on the framework's origin.
std::string page_address(std::string_view url);

}  // namespace trama
