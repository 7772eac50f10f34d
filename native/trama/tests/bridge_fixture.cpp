/*
 * Supports tests that drive an application through its page-call bridge. Bridge builds an
 * application over a fake runtime, with a temporary home and resource folder, and opens a main
 * window. call sends one command from a named window and returns its single reply as text.
 * describe renders a reply as "ok:", "error:" or "file:" followed by its content, while TempDir,
 * write_file and read_file manage the files the commands see.
 */
#include "bridge_fixture.hpp"

#include <unistd.h>

#include <fstream>
#include <sstream>

#include "trama/plugins.hpp"

namespace bridge_test {

std::string describe(trama::Reply& reply) {
  // The prefix lets a single string comparison check both the kind of reply and its content.
  switch (reply.kind) {
    case trama::Reply::Kind::json:
      return "ok:" + reply.value.dump();
    case trama::Reply::Kind::error:
      // String errors are shown without JSON quotes; other error values are dumped as JSON.
      return "error:" + (reply.value.is_string() ? reply.value.get<std::string>() : reply.value.dump());
    case trama::Reply::Kind::file: {
      std::string bytes;
      char buffer[4096];
      ssize_t n;
      while ((n = ::read(reply.file.get(), buffer, sizeof buffer)) > 0) bytes.append(buffer, n);
      return "file:" + bytes;
    }
  }
  return "?";
}

TempDir::TempDir() {
  std::string pattern = (fs::temp_directory_path() / "trama-test-XXXXXX").string();
  // mkdtemp replaces XXXXXX in place, so pattern holds the created folder's path afterwards.
  if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  // Canonical, so that expected paths compare with what the scope sees.
  path_ = fs::canonical(pattern);
}

TempDir::~TempDir() {
  std::error_code ignored;
  // Owner permissions are added back first, since a test may have removed them, and remove_all
  // needs them to enter the folder. Errors are ignored, so the destructor does not throw.
  fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ignored);
  fs::remove_all(path_, ignored);
}

void write_file(const fs::path& path, std::string_view text) {
  fs::create_directories(path.parent_path());
  // Parent folders are made first, so tests can write nested paths directly.
  std::ofstream(path, std::ios::binary) << text;
}

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream all;
  all << in.rdbuf();
  return all.str();
}

trama::CommandGrant main_window_grant() {
  trama::CommandGrant grant;
  // Admits only windows labeled main, from a local origin.
  grant.window_patterns.push_back(trama::Glob::compile("main").value());
  grant.origin = trama::Origin{trama::Origin::Kind::local, {}};
  return grant;
}

trama::GlobalScopes Bridge::program_fs_scope() {
  trama::ScopeEntries fs;
  // Allows the resource and app local data folders and everything beneath them; the list holds
  // $APPLOCALDATA twice.
  for (const char* pattern :
       {"$RESOURCE", "$RESOURCE/**", "$APPLOCALDATA", "$APPLOCALDATA/**", "$APPLOCALDATA"})
    fs.allow.push_back(nlohmann::json{{"path", pattern}});
  return {{"fs", fs}};
}

Bridge::Bridge(Setup setup) {
  // The resource folder name holds a space and brackets, characters that glob patterns treat
  // specially.
  resource = root.path() / "res [1]";
  home = root.path() / "home";
  // Placed under the fake home with the identifier set below, so app local data resolves to this
  // folder.
  local_data = home / ".local/share/org.example.probe";
  fs::create_directories(resource);
  fs::create_directories(local_data);

  trama::ManifestMap manifests;
  // The app manifest key is present only when the setup asks for it.
  if (setup.app_manifest) manifests[std::string(trama::app_manifest_key)] = {};
  trama::AppContext context;
  context.configuration.identifier = "org.example.probe";
  context.package.name = "Probe";
  context.package.version = trama::parse_semver("1.2.3").value();
  context.authority = trama::new_access_authority(std::move(manifests), std::move(setup.allowed),
                                                  {}, {}, std::move(setup.global_scopes));

  trama::DirectoryEnv env;
  const std::string home_text = home.string();
  // Only HOME is answered and every other variable reads as unset, so directory lookups never
  // touch the real environment.
  env.variable = [home_text](std::string_view name) -> std::optional<std::string> {
    if (name == "HOME") return home_text;
    return std::nullopt;
  };
  // The executable and its folder both lie in the resource folder.
  env.executable_dir = resource.string();
  env.executable = (resource / "probe").string();

  trama::Builder builder;
  builder.directories(std::move(env)).invoke_handler(std::move(setup.handler));
  for (auto& plugin : setup.plugins) builder.plugin(std::move(plugin));
  auto fake = std::make_unique<FakeRuntime>();
  // The raw pointer is kept before ownership of the runtime moves into build.
  runtime = fake.get();
  app = builder.build(std::move(context), std::move(fake)).expect("test application");
  // The main window is opened before any call is made.
  runtime->open(*app, "main");
}

std::string Bridge::call(Call call) {
  Answers answers;
  {
    trama::PageCall page;
    // Each call presents the application's own bridge key.
    page.bridge_key = app->bridge_key();
    page.document_url = call.document_url;
    page.webview_url = call.webview_url;
    page.invoke.key = call.key;
    page.invoke.args = std::move(call.args);
    page.invoke.body = std::move(call.body);
    page.invoke.headers = std::move(call.headers);
    page.invoke.window = app->runtime().find_window(call.window);
    // A window that is not open yet is opened on demand, so tests can call from any label.
    if (!page.invoke.window) page.invoke.window = runtime->open(*app, call.window);
    page.invoke.webview_label = call.window;
    // The responder records each reply in answers; replies may arrive from a worker thread.
    page.invoke.set_responder(answers.responder());
    trama::dispatch_page_call(*app, std::move(page));
  }
  std::string first = describe(answers.first());
  // The reply count is read under the lock, because replies may be added from other threads.
  std::lock_guard hold(answers.lock);
  // Answered exactly once, whatever the command did.
  EXPECT_EQ(answers.replies.size(), 1u) << call.key;
  return first;
}

}  // namespace bridge_test
