// The application's command and the program's page calls through the real access list.
#include <gtest/gtest.h>

#include "bridge_fixture.hpp"
#include "context/context.hpp"
#include "lib.hpp"
#include "trama/app.hpp"
#include "bridge/dispatch.hpp"

namespace {

using bridge_test::FakeRuntime;
using bridge_test::FakeWindow;

// The program as it starts, on a window system without a screen, with these windows open.
struct Program {
  explicit Program(std::vector<std::string> labels) {
    trama::Builder builder = varneler_lib::builder();
    auto runtime = std::make_unique<FakeRuntime>();
    FakeRuntime& fake = *runtime;
    app = builder.build(varneler_lib::build_app_context(), std::move(runtime)).expect("the program");
    for (const std::string& label : labels) windows[label] = fake.open(*app, label);
  }

  // The answer to a call from the window "main" (or the first window) on a page of the store.
  std::string call(const std::string& key, nlohmann::json args = nlohmann::json::object(),
                   const std::string& frame = "trama://localhost/index.html") {
    bridge_test::Answers answers;
    trama::PageCall page;
    page.bridge_key = app->bridge_key();
    page.document_url = frame;
    page.webview_url = "trama://localhost/index.html";
    page.invoke.key = key;
    page.invoke.args = std::move(args);
    page.invoke.window = windows.count("main") ? windows["main"] : windows.begin()->second;
    page.invoke.webview_label = page.invoke.window->label();
    page.invoke.set_responder(answers.responder());
    trama::dispatch_page_call(*app, std::move(page));
    // Commands on worker threads answer later.
    std::string answer = bridge_test::describe(answers.first());
    std::lock_guard hold(answers.lock);
    EXPECT_EQ(answers.replies.size(), 1u) << key;
    return answer;
  }

  std::unique_ptr<trama::App> app;
  std::map<std::string, FakeWindow*> windows;
};

TEST(CloseSplashscreen, AnswersTheFirstMissingWindowInItsOrder) {
  {
    Program program({"main"});
    for (const nlohmann::json& args : {nlohmann::json::object(), nlohmann::json{{"x", 1}}})
      EXPECT_EQ(program.call("close_splashscreen", args),
                "error:no window labeled 'splashscreen' found");
    EXPECT_EQ(program.windows["main"]->shown, 0);
  }
  {
    Program program({"splashscreen", "main"});
    EXPECT_EQ(program.call("close_splashscreen"), "ok:null");
    EXPECT_EQ(program.windows["splashscreen"]->close_requests, 1);
    EXPECT_EQ(program.windows["main"]->shown, 1);
  }
  {
    Program program({"splashscreen"});
    EXPECT_EQ(program.call("close_splashscreen"), "error:no window labeled 'main' found");
    EXPECT_EQ(program.windows["splashscreen"]->close_requests, 1);  // the close request stands
  }
  {
    // A window that shows a webview of another label is no window "splashscreen".
    Program program({"splashscreen", "main"});
    program.windows["splashscreen"]->webviews = {{"splashscreen", "panel"}};
    EXPECT_EQ(program.call("close_splashscreen"), "error:no window labeled 'splashscreen' found");
    EXPECT_EQ(program.windows["splashscreen"]->close_requests, 0);
    EXPECT_EQ(program.windows["main"]->shown, 0);
  }
}

TEST(ProgramCalls, TheAccessListAdmitsTheseAndTheRestIsRefusedOrNotFound) {
  Program program({"main"});
  const trama::CallOrigin local;
  const std::pair<const char*, std::size_t> counts[] = {
      {"plugin:fs|read_text_file", 4}, {"plugin:fs|write_text_file", 2},
      {"plugin:dialog|save", 2},       {"plugin:path|resolve_directory", 1},
      {"plugin:shell|open", 1},        {"plugin:dialog|message", 1},
      {"plugin:dialog|confirm", 1},
  };
  for (const auto& [key, count] : counts) {
    const auto admitted = program.app->admit(key, "main", "main", local).entries;
    ASSERT_TRUE(admitted) << key;
    EXPECT_EQ(admitted->size(), count) << key;
  }

  const std::pair<std::string, std::string> calls[] = {
      {"plugin:upload|upload", "error:Command plugin:upload|upload not allowed by ACL"},
      {"plugin:shell|execute", "error:Command plugin:shell|execute not allowed by ACL"},
      {"plugin:fs|remove_everything", "error:Command plugin:fs|remove_everything not allowed by ACL"},
      {"plugin:upload|download", "error:Command download not found"},
      {"plugin:opener|open_url", "error:Command open_url not found"},
      {"plugin:fs|scope-app-index", "error:Command scope-app-index not found"},
      {"plugin:fs|scope-app-recursive", "error:Command scope-app-recursive not found"},
      {"plugin:tray|new", "error:Command new not found"},
      {"plugin:app|name", "ok:\"Pendrel\""},
      {"plugin:app|version", "ok:\"0.1.0\""},
      {"plugin:app|trama_version", "ok:\"0.1.0\""},
      {"close_splashscreen", "error:no window labeled 'splashscreen' found"},
      {"Close_splashscreen", "error:Command Close_splashscreen not found"},
      {"close_splashscreen ", "error:Command close_splashscreen  not found"},
      {"plugin:app|close_splashscreen", "error:Command plugin:app|close_splashscreen not allowed by ACL"},
  };
  for (const auto& [key, answer] : calls) EXPECT_EQ(program.call(key), answer) << key;

  // From a page of another origin only the bridge's channel fetch passes the list; application
  // commands are never tested against it.
  const std::string remote = "https://example.org/";
  EXPECT_EQ(program.call("plugin:app|name", {}, remote),
            "error:Command plugin:app|name not allowed by ACL");
  EXPECT_EQ(program.call("plugin:__TRAMA_CHANNEL__|fetch", {}, remote), "error:Command fetch not found");
  EXPECT_EQ(program.call("close_splashscreen", {}, remote),
            "error:no window labeled 'splashscreen' found");
}

// Each plugin the program registers answers its own commands: a call without its arguments
// reaches the plugin and is refused by it, not by the list or the router.
TEST(ProgramPlugins, EachRegisteredPluginAnswersItsCommands) {
  Program program({"main"});
  const std::pair<std::string, std::string> calls[] = {
      {"plugin:fs|read_text_file", "error:invalid args `path` for command `read_text_file`: missing required key"},
      {"plugin:dialog|message", "error:invalid args `message` for command `message`: missing required key"},
      {"plugin:shell|open", "error:invalid args `path` for command `open`: missing required key"},
  };
  for (const auto& [key, answer] : calls) EXPECT_EQ(program.call(key), answer) << key;
}

}  // namespace
