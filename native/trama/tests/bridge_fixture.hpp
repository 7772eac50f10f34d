#pragma once
// An application on a window system without a screen, for tests of page calls: fake windows
// (with the webviews they claim to show), a fake desktop whose dialogs answer at once with what
// the test chose, and a folder tree of its own that stands for the resource folder and the
// user's data folders.
#include <gtest/gtest.h>

#include <condition_variable>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "trama/app.hpp"
#include "trama/dispatch.hpp"

namespace bridge_test {

namespace fs = std::filesystem;

class FakeWindow final : public trama::Window {
 public:
  explicit FakeWindow(std::string label) : Window(std::move(label)) {}
  void show() override { ++shown; }
  void close() override { ++close_requests; }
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

class FakeRuntime final : public trama::Runtime {
 public:
  FakeDesktop desktop_;
  FakeWindow* open(trama::App& app, const std::string& label) {
    trama::WindowConfig config;
    config.label = label;
    return static_cast<FakeWindow*>(create_window(app, config).value());
  }

 private:
  trama::Result<void> init_impl() override { return {}; }
  int run_impl(trama::App&) override { return 0; }
  trama::Result<std::unique_ptr<trama::Window>> create_window_impl(
      trama::App&, const trama::WindowConfig& config, const std::string&) override {
    return std::unique_ptr<trama::Window>(std::make_unique<FakeWindow>(config.label));
  }
  void quit_impl(int) override {}
  trama::Desktop& desktop_impl() override { return desktop_; }
};

// The answers that one call received.
struct Answers {
  std::mutex lock;
  std::condition_variable arrived;
  std::vector<trama::Reply> replies;

  trama::Responder responder() {
    return [this](trama::Reply reply) {
      std::lock_guard hold(lock);
      replies.push_back(std::move(reply));
      arrived.notify_all();
    };
  }
  // Waits for the first answer (commands on worker threads answer later).
  trama::Reply& first() {
    std::unique_lock hold(lock);
    arrived.wait(hold, [&] { return !replies.empty(); });
    return replies.front();
  }
};

// What the page saw: "ok:<json>", "error:<text>" or "file:<the file's bytes>".
std::string describe(trama::Reply& reply);

// A fresh folder, removed at the end of the test.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

void write_file(const fs::path& path, std::string_view text);
std::string read_file(const fs::path& path);

// A grant of window "main" for the program's own pages.
trama::CommandGrant main_window_grant();

// The application under test: resource folder <root>/res [1] (a name that needs escaping in a
// pattern) holding the executable "probe", data folders under <root>/home, identifier "org.example.probe"; the fs global scope
// of the program's access list unless the test gives another.
struct Bridge {
  struct Setup {
    trama::CommandGrants allowed;
    trama::GlobalScopes global_scopes;
    bool app_manifest = false;
    std::vector<std::unique_ptr<trama::Plugin>> plugins;
    trama::InvokeHandler handler = trama::default_invoke_handler;
  };
  static trama::GlobalScopes program_fs_scope();

  explicit Bridge(Setup setup);

  // Dispatches a call from the webview "main" of window "main" on a page of trama's origin
  // (unless changed) and waits for its answer.
  struct Call {
    std::string key;
    nlohmann::json args = nlohmann::json::object();
    std::optional<std::vector<std::uint8_t>> body = std::nullopt;
    std::map<std::string, std::string, std::less<>> headers = {};
    std::string window = "main";
    std::string document_url = "trama://localhost/index.html";
    std::string webview_url = "trama://localhost/index.html";
  };
  std::string call(Call call);

  TempDir root;
  fs::path resource;
  fs::path home;
  fs::path local_data;  // $APPLOCALDATA
  FakeRuntime* runtime = nullptr;
  std::unique_ptr<trama::App> app;
};

}  // namespace bridge_test
