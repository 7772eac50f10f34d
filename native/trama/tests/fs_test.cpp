// The file-system scope and the fs plugin's reads and writes.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <regex>

#include "bridge_fixture.hpp"
#include "assets/percent.hpp"
#include "trama/plugins.hpp"

namespace bridge_test {
namespace {

Bridge::Setup fs_setup(trama::GlobalScopes scopes = Bridge::program_fs_scope()) {
  Bridge::Setup setup;
  for (const char* key : {"plugin:fs|read_text_file", "plugin:fs|write_text_file", "plugin:dialog|save"})
    setup.allowed[key] = {main_window_grant()};
  setup.global_scopes = std::move(scopes);
  setup.plugins.push_back(trama::plugins::fs());
  setup.plugins.push_back(trama::plugins::dialog());
  return setup;
}

std::string read(Bridge& bridge, const std::string& path) {
  return bridge.call({.key = "plugin:fs|read_text_file", .args = {{"path", path}}});
}

std::vector<std::uint8_t> bytes_of(std::string_view text) { return {text.begin(), text.end()}; }

std::string write(Bridge& bridge, const std::string& path, std::string_view text,
                  const std::string& options = "undefined") {
  return bridge.call({.key = "plugin:fs|write_text_file",
                      .args = nullptr,
                      .body = bytes_of(text),
                      .headers = {{"path", trama::percent_encode(path)}, {"options", options}}});
}

std::vector<std::string> names_in(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

TEST(FsScope, AdmitsTheResourceAndLocalDataTreesCaseSensitivelyButNotTheWebviewData) {
  Bridge bridge(fs_setup());
  const std::string res = bridge.resource.string();
  const std::string data = bridge.local_data.string();
  const trama::FsScope& scope = bridge.app->fs_scope();
  struct Case {
    std::string path;
    bool allowed;
  };
  const Case cases[] = {
      {res, true},
      {res + "/a.json", true},
      {res + "/assets/deep/x.json", true},
      {bridge.root.path() / "res [1]x", false},       // a sibling that shares the prefix
      {bridge.root.path() / "res 1/a.json", false},   // "[1]" is no class in the folder's name
      {bridge.root.path() / "RES [1]/a.json", false},  // letter case counts
      {bridge.root.path().string(), false},
      {"/etc/passwd", false},
      {data, true},
      {data + "/exports/table.csv", true},
      {data + "/webview", false},
      {data + "/webview/data/cookies.db", false},
      {data + "/webviews", true},
      {bridge.home / ".local/share/org.example.other/x", false},
  };
  for (const Case& c : cases) EXPECT_EQ(scope.allows(c.path), c.allowed) << c.path;
}

TEST(FsScope, ComparesRealPathsWhenTheDataFolderLiesBehindALink) {
  Bridge bridge(fs_setup());
  const fs::path real_share = bridge.root.path() / "disk2/share";
  fs::create_directories(real_share / "org.example.probe/webview");
  fs::remove_all(bridge.home / ".local/share");
  fs::create_directory_symlink(real_share, bridge.home / ".local/share");
  write_file(real_share / "org.example.probe/webview/cookies", "session");
  write_file(real_share / "org.example.probe/notes.txt", "notes");

  const trama::FsScope& scope = bridge.app->fs_scope();
  EXPECT_TRUE(scope.allows((real_share / "org.example.probe/notes.txt").string()));
  EXPECT_FALSE(scope.allows((real_share / "org.example.probe/webview/cookies").string()));
  EXPECT_EQ(read(bridge, (bridge.local_data / "notes.txt").string()), "file:notes");
  const std::string cookies = (bridge.local_data / "webview/cookies").string();
  EXPECT_EQ(read(bridge, cookies), "error:forbidden path: " + cookies);
}

TEST(FsScope, OneStarStaysInItsFolderAndFilesAdmittedAtRunTimeStandAlone) {
  trama::ScopeEntries entries;
  entries.allow.push_back(nlohmann::json{{"path", "$RESOURCE/*"}});
  entries.allow.push_back("$HOME/notes.txt");  // the bare-pattern form
  entries.allow.push_back(nlohmann::json{{"path", "$NOWHERE/**"}});
  entries.deny.push_back(nlohmann::json{{"path", "$RESOURCE/secret*"}});
  Bridge bridge(fs_setup({{"fs", entries}}));
  trama::FsScope& scope = bridge.app->fs_scope();
  const std::string res = bridge.resource.string();
  EXPECT_TRUE(scope.allows(res + "/a.json"));
  EXPECT_FALSE(scope.allows(res + "/a/b.json"));
  EXPECT_FALSE(scope.allows(res));
  EXPECT_FALSE(scope.allows(res + "/secret.txt"));
  EXPECT_TRUE(scope.allows((bridge.home / "notes.txt").string()));
  EXPECT_FALSE(scope.allows("/NOWHERE/x"));

  const std::string chosen = (bridge.root.path() / "out/table.csv").string();
  EXPECT_FALSE(scope.allows(chosen));
  scope.admit_file(chosen);
  EXPECT_TRUE(scope.allows(chosen));
  EXPECT_FALSE(scope.allows((bridge.root.path() / "out/other.csv").string()));
  EXPECT_FALSE(scope.allows((bridge.root.path() / "out").string()));
  EXPECT_FALSE(scope.allows(chosen + "/below"));
}

TEST(FsRead, AnswersTheOpenFileOrTheErrorTextsOfTheTable) {
  Bridge bridge(fs_setup());
  const fs::path res = bridge.resource;
  write_file(res / "assets/café data.json", "\xEF\xBB\xBF{\"a\":1}\xFF");
  write_file(bridge.root.path() / "outside/secret.txt", "secret");
  fs::create_directories(res / "folder");
  ASSERT_EQ(::mkfifo((res / "pipe").c_str(), 0600), 0);  // would block a reader that waits on it
  fs::create_symlink(bridge.root.path() / "outside/secret.txt", res / "leak.txt");
  fs::create_symlink(bridge.root.path() / "outside", res / "leakdir");
  fs::create_symlink(res / "assets/café data.json", res / "alias.json");

  const std::string data = (res / "assets/café data.json").string();
  const std::string outside = (bridge.root.path() / "outside/secret.txt").string();
  struct Case {
    std::string path;
    std::string answer;
  };
  const Case cases[] = {
      {data, "file:\xEF\xBB\xBF{\"a\":1}\xFF"},  // the bytes, unchanged
      {"file://" + std::regex_replace(res.string(), std::regex(" "), "%20") + "/assets/caf%C3%A9%20data.json",
       "file:\xEF\xBB\xBF{\"a\":1}\xFF"},
      {(res / "alias.json").string(), "file:\xEF\xBB\xBF{\"a\":1}\xFF"},  // a link that stays inside
      {outside, "error:forbidden path: " + outside},
      {(res / "leak.txt").string(), "error:forbidden path: " + (res / "leak.txt").string()},
      {(res / "leakdir/secret.txt").string(), "error:forbidden path: " + (res / "leakdir/secret.txt").string()},
      {res.string() + "/../outside/secret.txt",
       "error:Unsafe PathBuf: cannot traverse directory, rewrite the path without the use of `../`"},
      {"https://example.org/data.json", "error:URL is not a valid path"},
      {"file://elsewhere/etc/passwd", "error:URL is not a valid path"},
      {(res / "missing.json").string(),
       "error:failed to open file at path: " + (res / "missing.json").string() +
           " with error: No such file or directory"},
      {(res / "folder").string(), "error:failed to read file as text at path: " +
                                      (res / "folder").string() + " with error: Is a directory"},
      {(res / "pipe").string(), "error:failed to read file as text at path: " +
                                    (res / "pipe").string() + " with error: not a regular file"},
  };
  for (const Case& c : cases) EXPECT_EQ(read(bridge, c.path), c.answer) << c.path;
  EXPECT_EQ(bridge.call({.key = "plugin:fs|read_text_file", .args = {{"path", 7}}}),
            "error:invalid args `path` for command `read_text_file`: expected a text");
}

TEST(FsWrite, RefusesWithTheErrorTextsOfTheTable) {
  Bridge bridge(fs_setup());
  const std::string target = (bridge.resource / "out.csv").string();
  const std::string outside = (bridge.root.path() / "out.csv").string();
  const std::string webview = (bridge.local_data / "webview/cookies").string();
  const auto call = [&](std::optional<std::vector<std::uint8_t>> body, nlohmann::json args,
                        std::map<std::string, std::string, std::less<>> headers) {
    return bridge.call({.key = "plugin:fs|write_text_file", .args = std::move(args),
                        .body = std::move(body), .headers = std::move(headers)});
  };
  const std::map<std::string, std::string, std::less<>> to_target{{"path", trama::percent_encode(target)}};
  EXPECT_EQ(call(std::nullopt, nlohmann::json::object(), to_target), "error:unexpected invoke body");
  EXPECT_EQ(call(std::nullopt, nlohmann::json::array({1, 256}), to_target), "error:unexpected invoke body");
  EXPECT_EQ(call(bytes_of("x"), nullptr, {}), "error:missing file path");
  EXPECT_EQ(call(bytes_of("x"), nullptr, {{"path", "%FF%FE"}}), "error:path is not a valid UTF-8");
  EXPECT_EQ(write(bridge, outside, "x"), "error:forbidden path: " + outside);
  EXPECT_EQ(write(bridge, webview, "x"), "error:forbidden path: " + webview);
  EXPECT_EQ(write(bridge, bridge.resource.string() + "/a/../../out.csv", "x"),
            "error:Unsafe PathBuf: cannot traverse directory, rewrite the path without the use of `../`");
  EXPECT_EQ(write(bridge, "mailto:someone@example.org", "x"), "error:URL is not a valid path");
  EXPECT_EQ(write(bridge, (bridge.resource / "no/such/folder.csv").string(), "x"),
            "error:failed to open file at path: " + (bridge.resource / "no/such/folder.csv").string() +
                " with error: No such file or directory");
  EXPECT_FALSE(fs::exists(outside));
  // A body given as a JSON list of byte values.
  EXPECT_EQ(call(std::nullopt, nlohmann::json::array({104, 105}), to_target), "ok:null");
  EXPECT_EQ(read_file(target), "hi");
}

TEST(FsWrite, ReplacesTheWholeFileKeepingItsPermissionsAndLeavesNoTemporaryFile) {
  Bridge bridge(fs_setup());
  const fs::path folder = bridge.local_data / "exports dir ü";
  const fs::path target = folder / "table 1.csv";
  EXPECT_EQ(write(bridge, target.string(), "new file"), "error:failed to open file at path: " +
                                                            target.string() +
                                                            " with error: No such file or directory");
  fs::create_directories(folder);
  EXPECT_EQ(write(bridge, target.string(), "first,version\n"), "ok:null");
  EXPECT_EQ(read_file(target), "first,version\n");

  ::chmod(target.c_str(), 0640);
  EXPECT_EQ(write(bridge, target.string(), "second"), "ok:null");
  EXPECT_EQ(read_file(target), "second");
  struct stat st{};
  ASSERT_EQ(::stat(target.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_EQ(names_in(folder), std::vector<std::string>{"table 1.csv"});

  // The options the page may send: appending, and a file that must be new.
  EXPECT_EQ(write(bridge, target.string(), "+more", R"({"append":true})"), "ok:null");
  EXPECT_EQ(read_file(target), "second+more");
  EXPECT_EQ(write(bridge, target.string(), "x", R"({"createNew":true})"),
            "error:failed to open file at path: " + target.string() + " with error: File exists");
  EXPECT_EQ(write(bridge, (folder / "fresh.csv").string(), "fresh", R"({"createNew":true})"), "ok:null");
  EXPECT_EQ(write(bridge, (folder / "absent.csv").string(), "x", R"({"create":false})"),
            "error:failed to open file at path: " + (folder / "absent.csv").string() +
                " with error: No such file or directory");
  // Options that are no JSON object mean the defaults.
  EXPECT_EQ(write(bridge, target.string(), "third", "{not json"), "ok:null");
  EXPECT_EQ(read_file(target), "third");
  EXPECT_EQ(names_in(folder), (std::vector<std::string>{"fresh.csv", "table 1.csv"}));
}

TEST(FsWrite, AFailedWriteLeavesTheEarlierFileWhole) {
  Bridge bridge(fs_setup());
  const fs::path target = bridge.local_data / "table.csv";
  write_file(target, "the earlier contents");
  // Files may not grow past 1 KiB for the moment: the write fails part way.
  struct sigaction ignore{}, previous{};
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGXFSZ, &ignore, &previous);
  rlimit before{};
  getrlimit(RLIMIT_FSIZE, &before);
  rlimit small = before;
  small.rlim_cur = 1024;
  setrlimit(RLIMIT_FSIZE, &small);
  const std::string answer = write(bridge, target.string(), std::string(64 * 1024, 'x'));
  setrlimit(RLIMIT_FSIZE, &before);
  sigaction(SIGXFSZ, &previous, nullptr);

  EXPECT_EQ(answer, "error:failed to write bytes to file at path: " + target.string() +
                        " with error: File too large");
  EXPECT_EQ(read_file(target), "the earlier contents");
  EXPECT_EQ(names_in(bridge.local_data), std::vector<std::string>{"table.csv"});
}

TEST(FsWrite, AFileChosenInTheSaveDialogCanBeWrittenItsNeighboursCannot) {
  Bridge bridge(fs_setup());
  const fs::path chosen = bridge.root.path() / "Documents/export.csv";
  const fs::path neighbour = bridge.root.path() / "Documents/other.csv";
  fs::create_directories(chosen.parent_path());
  EXPECT_EQ(write(bridge, chosen.string(), "a,b"), "error:forbidden path: " + chosen.string());

  bridge.runtime->desktop_.save_choice = std::nullopt;  // cancelled: nothing admitted
  EXPECT_EQ(bridge.call({.key = "plugin:dialog|save", .args = {{"options", {{"defaultPath", "export.csv"}}}}}),
            "ok:null");
  EXPECT_EQ(write(bridge, chosen.string(), "a,b"), "error:forbidden path: " + chosen.string());

  bridge.runtime->desktop_.save_choice = chosen.string();
  EXPECT_EQ(bridge.call({.key = "plugin:dialog|save", .args = {{"options", {{"defaultPath", "export.csv"}}}}}),
            "ok:" + nlohmann::json(chosen.string()).dump());
  EXPECT_EQ(write(bridge, chosen.string(), "a,b"), "ok:null");
  EXPECT_EQ(read_file(chosen), "a,b");
  EXPECT_EQ(read(bridge, chosen.string()), "file:a,b");
  EXPECT_EQ(write(bridge, neighbour.string(), "c"), "error:forbidden path: " + neighbour.string());

  // The chosen name swapped for a link to elsewhere is judged by where it points.
  write_file(bridge.root.path() / "elsewhere.txt", "keep");
  fs::remove(chosen);
  fs::create_symlink(bridge.root.path() / "elsewhere.txt", chosen);
  EXPECT_EQ(write(bridge, chosen.string(), "overwrite"), "error:forbidden path: " + chosen.string());
  EXPECT_EQ(read_file(bridge.root.path() / "elsewhere.txt"), "keep");
}

}  // namespace
}  // namespace bridge_test
