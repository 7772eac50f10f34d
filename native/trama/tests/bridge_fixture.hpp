#pragma once
// An application on a window system without a screen (fakes.hpp), for tests of page calls, with a
// folder tree of its own that stands for the resource folder and the user's data folders.
#include <gtest/gtest.h>

#include <condition_variable>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "trama/app.hpp"
#include "bridge/dispatch.hpp"
#include "fakes.hpp"

namespace bridge_test {

namespace fs = std::filesystem;

using trama_fakes::FakeDesktop;
using trama_fakes::FakeRuntime;
using trama_fakes::FakeWindow;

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
