#pragma once
// A window system without a screen, for tests and fuzz targets: windows that count what was asked
// of them, a desktop whose dialogs answer at once with what the test chose, and a runtime that
// creates such windows. No test framework is needed.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "trama/app.hpp"

namespace trama_fakes {

class FakeWindow final : public trama::Window {
 public:
  explicit FakeWindow(std::string label, std::string url = {})
      : Window(std::move(label)), url(std::move(url)) {}
  void show() override { ++shown; }
  void close() override { ++close_requests; }
  std::string url;  // the page it was created with
  int shown = 0;
  int close_requests = 0;
  std::optional<std::vector<std::string>> webviews;  // none: its one webview bears its label

 private:
  std::vector<std::string> webview_labels_impl() const override {
    return webviews ? *webviews : std::vector<std::string>{label()};
  }
};

class FakeDesktop final : public trama::Desktop {
 public:
  std::optional<trama::SaveDialogOptions> saved_with;
  std::optional<std::string> save_choice;
  std::optional<trama::OpenDialogOptions> opened_with;
  std::optional<std::vector<std::string>> open_choice;
  std::optional<trama::MessageDialogOptions> message_with;
  bool accept = true;
  std::vector<std::string> opened_uris;
  std::optional<std::string> open_uri_failure;

  void save_dialog(trama::SaveDialogOptions options,
                   std::function<void(std::optional<std::string>)> done) override {
    saved_with = std::move(options);
    done(save_choice);
  }
  void open_dialog(trama::OpenDialogOptions options,
                   std::function<void(std::optional<std::vector<std::string>>)> done) override {
    opened_with = std::move(options);
    done(open_choice);
  }
  void message_dialog(trama::MessageDialogOptions options, std::function<void(bool)> done) override {
    message_with = std::move(options);
    done(accept);
  }
  trama::Result<void> open_uri(const std::string& uri) override {
    if (open_uri_failure) return trama::fail(*open_uri_failure);
    opened_uris.push_back(uri);
    return {};
  }
  void post(std::function<void()> fn) override { fn(); }
};

// Starts unless made with starts = false; a window labelled "broken" cannot be created, and
// destroy() stands for the user closing a window.
class FakeRuntime final : public trama::Runtime {
 public:
  explicit FakeRuntime(bool starts = true) : starts_(starts) {}
  FakeDesktop desktop_;
  std::optional<int> quit_code;

  FakeWindow* open(trama::App& app, const std::string& label) {
    trama::WindowConfig config;
    config.label = label;
    return static_cast<FakeWindow*>(create_window(app, config).value());
  }
  void destroy(std::string_view label) { window_closed(label); }

 private:
  trama::Result<void> init_impl() override {
    if (!starts_) return trama::fail("no display");
    return {};
  }
  int run_impl(trama::App&) override { return 0; }
  trama::Result<std::unique_ptr<trama::Window>> create_window_impl(
      trama::App&, const trama::WindowConfig& config, const std::string& url) override {
    if (config.label == "broken") return trama::fail("not here");
    return std::unique_ptr<trama::Window>(std::make_unique<FakeWindow>(config.label, url));
  }
  void quit_impl(int code) override { quit_code = code; }
  trama::Desktop& desktop_impl() override { return desktop_; }

  bool starts_;
};

}  // namespace trama_fakes
