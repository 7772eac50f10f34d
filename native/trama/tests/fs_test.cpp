// The file-system scope and the fs plugin's reads and writes.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/capability.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <regex>

#include "bridge_fixture.hpp"
#include "assets/percent.hpp"
#include "trama/plugins.hpp"
#include "trama/process.hpp"
#include "unnamed_files.hpp"

namespace bridge_test {
namespace {

// Grants the main window the two fs commands and the save dialog, then installs `scopes` as the
// global scopes, which default to the program's own file-system scope. A test passes its own
// entries to replace that default entirely. Both the fs and dialog plugins are registered so that
// a save choice can widen the fs scope.
Bridge::Setup fs_setup(trama::GlobalScopes scopes = Bridge::program_fs_scope()) {
  Bridge::Setup setup;
  for (const char* key : {"plugin:fs|read_text_file", "plugin:fs|write_text_file", "plugin:dialog|save"})
    setup.allowed[key] = {main_window_grant()};
  setup.global_scopes = std::move(scopes);
  setup.plugins.push_back(trama::plugins::fs());
  setup.plugins.push_back(trama::plugins::dialog());
  return setup;
}

// Sends the path as a JSON argument. The answer is the bridge's text: "file:" followed by the
// contents, or "error:" followed by the message.
std::string read(Bridge& bridge, const std::string& path) {
  return bridge.call({.key = "plugin:fs|read_text_file", .args = {{"path", path}}});
}

// Copies the text's bytes unchanged into the raw invoke body that the write command takes.
std::vector<std::uint8_t> bytes_of(std::string_view text) { return {text.begin(), text.end()}; }

// Uses the raw-body form of the write command: no JSON args, the text as the body, and the path
// and options in headers. The path is percent-encoded here, so each test passes plain paths.
// "undefined" is the options text used when a test gives none; the scope tests show that options
// which are not a JSON object mean the defaults.
std::string write(Bridge& bridge, const std::string& path, std::string_view text,
                  const std::string& options = "undefined") {
  return bridge.call({.key = "plugin:fs|write_text_file",
                      .args = nullptr,
                      .body = bytes_of(text),
                      .headers = {{"path", trama::percent_encode(path)}, {"options", options}}});
}

// Lists only the direct entries, sorted by bytes, so expected lists can be written in a fixed
// order. A stray scratch file beside a target makes the comparison fail.
std::vector<std::string> names_in(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

// The resource folder's name holds brackets and a space, so a matcher that read it as a glob, or
// compared without regard to case, would admit the wrong folders. Under the local data folder,
// only the whole component "webview" is refused, so "webviews" is still admitted.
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
  // The path is streamed after the failure so that a failing case names itself.
  for (const Case& c : cases) EXPECT_EQ(scope.allows(c.path), c.allowed) << c.path;
}

// After the link is made, the program's local data path runs through a link, while the same files
// also have a real path under disk2. Both must be judged alike: the real path of notes is
// admitted, and the real path of the webview cookies stays refused. So the scope compares resolved
// paths with resolved roots, not path text.
TEST(FsScope, ComparesRealPathsWhenTheDataFolderLiesBehindALink) {
  Bridge bridge(fs_setup());
  const fs::path real_share = bridge.root.path() / "disk2/share";
  fs::create_directories(real_share / "org.example.probe/webview");
  fs::remove_all(bridge.home / ".local/share");
  // Replaces the whole share folder with a link after the bridge has been set up, so the scope's
  // roots were worked out before the link existed.
  fs::create_directory_symlink(real_share, bridge.home / ".local/share");
  write_file(real_share / "org.example.probe/webview/cookies", "session");
  write_file(real_share / "org.example.probe/notes.txt", "notes");

  const trama::FsScope& scope = bridge.app->fs_scope();
  EXPECT_TRUE(scope.allows((real_share / "org.example.probe/notes.txt").string()));
  EXPECT_FALSE(scope.allows((real_share / "org.example.probe/webview/cookies").string()));
  EXPECT_EQ(read(bridge, (bridge.local_data / "notes.txt").string()), "file:notes");
  const std::string cookies = (bridge.local_data / "webview/cookies").string();
  // The forbidden answer repeats the path as it was asked, not its resolved form.
  EXPECT_EQ(read(bridge, cookies), "error:forbidden path: " + cookies);
}

// Files that the program loads stay readable, but every write to them is refused, whether the
// write names the file directly, goes through a link, or makes a new file inside the module
// folder.
TEST(FsScope, TheProgramAndItsWebProcessModuleCanBeReadButNotReplaced) {
  Bridge bridge(fs_setup());
  const fs::path res = bridge.resource;
  write_file(res / "probe", "the program");
  write_file(res / "web-extensions/module.so", "the module");
  // Links inside the resource folder to both: judged by where they lead.
  fs::create_symlink(res / "web-extensions", res / "modules");
  fs::create_symlink(res / "probe", res / "probe-link");
  // A neighbour whose name begins with the module folder's name; it must stay writable, so the
  // protected folder is matched by whole component.
  write_file(res / "web-extensions-notes.txt", "a neighbour");
  struct Case {
    fs::path path;
    bool writable;
  };
  const Case cases[] = {
      {res / "probe", false},
      {res / "probe-link", false},
      {res / "web-extensions", false},
      {res / "web-extensions/module.so", false},
      {res / "web-extensions/planted.so", false},
      {res / "modules/module.so", false},
      {res / "modules/planted.so", false},
      {res / "web-extensions-notes.txt", true},
      {res / "probe.csv", true},
  };
  // Each case is written first and then checked for reading. Every path, including a refused one,
  // must stay readable once its links are resolved.
  for (const Case& c : cases) {
    const std::string path = c.path.string();
    EXPECT_EQ(write(bridge, path, "replaced"), c.writable ? "ok:null" : "error:forbidden path: " + path)
        << path;
    EXPECT_TRUE(bridge.app->fs_scope().allows(trama::canonical_path(path))) << "readable: " << path;
  }
  // Reading through the folder link reaches the real module, and the checks after it show that the
  // program was not changed and that "planted.so" was never created.
  EXPECT_EQ(read(bridge, (res / "modules/module.so").string()), "file:the module");
  EXPECT_EQ(read_file(res / "probe"), "the program");
  EXPECT_EQ(names_in(res / "web-extensions"), std::vector<std::string>{"module.so"});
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

  // A path outside every entry, such as a file picked at run time.
  const std::string chosen = (bridge.root.path() / "out/table.csv").string();
  EXPECT_FALSE(scope.allows(chosen));
  // Admits exactly this one path. The checks below show that its sibling, its parent folder and
  // any path below it stay refused.
  scope.admit_file(chosen);
  EXPECT_TRUE(scope.allows(chosen));
  EXPECT_FALSE(scope.allows((bridge.root.path() / "out/other.csv").string()));
  EXPECT_FALSE(scope.allows((bridge.root.path() / "out").string()));
  EXPECT_FALSE(scope.allows(chosen + "/below"));
}

// One table of paths and their expected answers: plain and file-URL forms, links that stay inside
// or lead out, "..", foreign URLs, and files that cannot be read as text.
TEST(FsRead, AnswersTheOpenFileOrTheErrorTextsOfTheTable) {
  Bridge bridge(fs_setup());
  const fs::path res = bridge.resource;
  // The contents begin with a UTF-8 byte-order mark and end with a byte that is not valid UTF-8;
  // the answer must hand back every byte untouched, without stripping or decoding.
  write_file(res / "assets/café data.json", "\xEF\xBB\xBF{\"a\":1}\xFF");
  write_file(bridge.root.path() / "outside/secret.txt", "secret");
  fs::create_directories(res / "folder");
  ASSERT_EQ(::mkfifo((res / "pipe").c_str(), 0600), 0);  // would block a reader that waits on it
  // Two links that lead out of the scope, one to a file and one to a folder, and one that stays
  // inside.
  fs::create_symlink(bridge.root.path() / "outside/secret.txt", res / "leak.txt");
  fs::create_symlink(bridge.root.path() / "outside", res / "leakdir");
  fs::create_symlink(res / "assets/café data.json", res / "alias.json");

  const std::string data = (res / "assets/café data.json").string();
  const std::string outside = (bridge.root.path() / "outside/secret.txt").string();
  struct Case {
    std::string path;
    std::string answer;
  };
  // The second case is a file URL with the space and the accented letter percent-escaped; it must
  // name the same file. A ".." component is refused with its own message before the scope is
  // consulted, and a file URL with a host is refused like any non-file URL.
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
  // A path that is a JSON number instead of text is refused by argument checking, before any file
  // is touched.
  EXPECT_EQ(bridge.call({.key = "plugin:fs|read_text_file", .args = {{"path", 7}}}),
            "error:invalid args `path` for command `read_text_file`: expected a text");
}

// Each refusal is checked for its exact text, and none of them may create a file.
TEST(FsWrite, RefusesWithTheErrorTextsOfTheTable) {
  Bridge bridge(fs_setup());
  const std::string target = (bridge.resource / "out.csv").string();
  const std::string outside = (bridge.root.path() / "out.csv").string();
  const std::string webview = (bridge.local_data / "webview/cookies").string();
  // Lets a case set the body, the JSON args and the headers independently, to send shapes that the
  // `write` helper cannot.
  const auto call = [&](std::optional<std::vector<std::uint8_t>> body, nlohmann::json args,
                        std::map<std::string, std::string, std::less<>> headers) {
    return bridge.call({.key = "plugin:fs|write_text_file", .args = std::move(args),
                        .body = std::move(body), .headers = std::move(headers)});
  };
  const std::map<std::string, std::string, std::less<>> to_target{{"path", trama::percent_encode(target)}};
  // With no raw body, the args must be a list of byte values: an object is refused, and so is a
  // list holding 256, which is no byte.
  EXPECT_EQ(call(std::nullopt, nlohmann::json::object(), to_target), "error:unexpected invoke body");
  EXPECT_EQ(call(std::nullopt, nlohmann::json::array({1, 256}), to_target), "error:unexpected invoke body");
  // A raw body without a "path" header.
  EXPECT_EQ(call(bytes_of("x"), nullptr, {}), "error:missing file path");
  // The header decodes to bytes that are not UTF-8 and is refused before any scope check.
  EXPECT_EQ(call(bytes_of("x"), nullptr, {{"path", "%FF%FE"}}), "error:path is not a valid UTF-8");
  EXPECT_EQ(write(bridge, outside, "x"), "error:forbidden path: " + outside);
  EXPECT_EQ(write(bridge, webview, "x"), "error:forbidden path: " + webview);
  // The "a/../../" path would leave the resource folder; it is refused for its ".." alone.
  EXPECT_EQ(write(bridge, bridge.resource.string() + "/a/../../out.csv", "x"),
            "error:Unsafe PathBuf: cannot traverse directory, rewrite the path without the use of `../`");
  EXPECT_EQ(write(bridge, "mailto:someone@example.org", "x"), "error:URL is not a valid path");
  // The write does not create missing parent folders.
  EXPECT_EQ(write(bridge, (bridge.resource / "no/such/folder.csv").string(), "x"),
            "error:failed to open file at path: " + (bridge.resource / "no/such/folder.csv").string() +
                " with error: No such file or directory");
  // The earlier refusal really touched nothing outside the scope.
  EXPECT_FALSE(fs::exists(outside));
  // A body given as a JSON list of byte values.
  EXPECT_EQ(call(std::nullopt, nlohmann::json::array({104, 105}), to_target), "ok:null");
  EXPECT_EQ(read_file(target), "hi");
}

// The kernel takes a path only up to a NUL byte, and a name followed by "/" or "/." must be a
// folder. Each case must fail with the system's own error and must never act on a shorter name
// such as "a.json" itself.
TEST(FsPaths, APathWithANulByteOrATrailingPartAfterAFileNamesNothing) {
  Bridge bridge(fs_setup());
  const fs::path res = bridge.resource;
  write_file(res / "a.json", "{}");
  write_file(res / "b.txt", "kept");
  const std::string a = (res / "a.json").string();
  const std::string b = (res / "b.txt").string();
  // Built with an explicit length, because a literal "\0" would leave an empty string.
  const std::string nul("\0", 1);
  const auto open_error = [](const std::string& path, const char* text) {
    return "error:failed to open file at path: " + path + " with error: " + text;
  };
  struct Case {
    std::string path;
    bool write;
    std::string answer;
  };
  // "Invalid argument" shows that the path reached the system whole, NUL included, instead of
  // being cut at the NUL to the existing file.
  const Case cases[] = {
      {a + nul + ".png", false, open_error(a + nul + ".png", "Invalid argument")},
      {b + nul + ".png", true, open_error(b + nul + ".png", "Invalid argument")},
      {a + "/", false, open_error(a + "/", "Not a directory")},
      {a + "/.", false, open_error(a + "/.", "Not a directory")},
      {b + "/.", true, open_error(b + "/.", "Not a directory")},
      {b + "/./", true, open_error(b + "/./", "Not a directory")},
      // With "create" the system answers so for any name that ends in "/".
      {b + "/", true, open_error(b + "/", "Is a directory")},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.write ? write(bridge, c.path, "replaced") : read(bridge, c.path), c.answer) << c.path;
  // A file address whose path holds an escaped NUL byte.
  const std::string address = "file://" + std::regex_replace(b, std::regex(" "), "%20") + "%00.png";
  EXPECT_EQ(write(bridge, address, "replaced"), open_error(b + nul + ".png", "Invalid argument"));
  // Neither b.txt nor a new, shortened or suffixed name was written.
  EXPECT_EQ(read_file(res / "b.txt"), "kept");
  EXPECT_EQ(names_in(res), (std::vector<std::string>{"a.json", "b.txt"}));
}

TEST(FsWrite, LongNamesPipesAndModes) {
  Bridge bridge(fs_setup());
  const fs::path folder = bridge.local_data;
  // 85 characters of three bytes each: the longest name the file system takes.
  std::string longest;
  for (int i = 0; i < 85; ++i) longest += "\xE8\xA1\xA8";
  ASSERT_EQ(longest.size(), 255u);
  // The name is 255 bytes, so no longer name can be made beside it in the same folder. Writing it
  // twice checks both a new file and a replacement at that limit.
  const fs::path long_file = folder / longest;
  EXPECT_EQ(write(bridge, long_file.string(), "new"), "ok:null");
  EXPECT_EQ(write(bridge, long_file.string(), "replaced"), "ok:null");
  EXPECT_EQ(read_file(long_file), "replaced");

  // A named pipe, read or not: the write refuses it at once and puts nothing in it.
  const fs::path pipe = folder / "pipe";
  const fs::path unread = folder / "unread pipe";
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  ASSERT_EQ(::mkfifo(unread.c_str(), 0600), 0);
  // Opened without blocking, so the open does not wait for a writer. With a reader present, a
  // non-blocking open for writing would also succeed, so the refusal must come from checking the
  // file's type.
  trama::UniqueFd reader(::open(pipe.c_str(), O_RDONLY | O_NONBLOCK));
  ASSERT_TRUE(reader);
  // Each pipe is written both with and without append; every combination must give the same
  // refusal.
  for (const fs::path& target : {pipe, unread})
    for (const char* options : {"undefined", R"({"append":true})"})
      EXPECT_EQ(write(bridge, target.string(), "x", options),
                "error:failed to open file at path: " + target.string() + " with error: not a regular file")
          << target << " " << options;
  char byte;
  // A read of 0 bytes means end of data: nothing was ever written into the pipe.
  EXPECT_EQ(::read(reader.get(), &byte, 1), 0);

  // Only the permission bits of "mode" count.
  const mode_t mask = ::umask(022);
  // The set-user-ID bit, and in the next call the set-group-ID bit, must be dropped, leaving 0755
  // in both files.
  EXPECT_EQ(write(bridge, (folder / "tool").string(), "#!/bin/sh\n", R"({"mode":2541})"), "ok:null");  // 0o4755
  EXPECT_EQ(write(bridge, (folder / "tool2").string(), "#!/bin/sh\n", R"({"mode":3565,"createNew":true})"),
            "ok:null");  // 0o6755
  ::umask(mask);
  struct stat st{};
  ASSERT_EQ(::stat((folder / "tool").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0755u);
  ASSERT_EQ(::stat((folder / "tool2").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0755u);
  // The long name sorts last because its first byte is above every ASCII byte.
  EXPECT_EQ(names_in(folder), (std::vector<std::string>{"pipe", "tool", "tool2", "unread pipe", longest}));
}

// Runs `scenario` in a child process of its own (re-started as a death test is) and expects it
// to answer no problem. What the child changes (privileges, mounts, system call filters) stays
// in the child.
void in_child(const std::function<std::string()>& scenario) {
  // The threadsafe style re-runs the test binary for the child, so no state is shared with the
  // parent's threads.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The child prints its problems to stderr. The "^$" matcher and exit code 0 together pass only
  // when the scenario returned "". `_Exit` skips destructors and does not flush, which is why
  // every stream is flushed first.
  EXPECT_EXIT(
      {
        const std::string problem = scenario();
        std::fputs(problem.c_str(), stderr);
        std::fflush(nullptr);
        std::_Exit(problem.empty() ? 0 : 1);
      },
      testing::ExitedWithCode(0), "^$");
}

// What went wrong in a scenario: "" when `answer` is what was expected.
std::string unless(const std::string& what, const std::string& answer, const std::string& expected) {
  // Returns one line per mismatch, so problems from several checks can be joined into a single
  // report.
  return answer == expected ? "" : what + ": answered \"" + answer + "\", expected \"" + expected + "\"\n";
}

// Takes the right to write where the file permissions forbid it from this thread and the threads
// it starts (root's CAP_DAC_OVERRIDE); without it, the process has it not anyway.
void drop_permission_override() {
  // Version 3 capability sets span two data structs. Bits 0 to 31 live in data[0], which is where
  // both capabilities lie. Only the effective set is changed, and `capset` acts on the calling
  // thread.
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct data[2]{};
  ::syscall(SYS_capget, &header, data);
  data[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
  ::syscall(SYS_capset, &header, data);
}

TEST(FsWrite, WritesInPlaceWhereNoNewFileCanTakeTheOldOnesPlace) {
  // A folder without write permission: its file can be written, no file can be added.
  in_child([] {
    // Without this, a child running as root would ignore the 0555 folder, and the "new file" case
    // would succeed.
    drop_permission_override();
    std::string problems;
    Bridge bridge(fs_setup());
    const fs::path folder = bridge.local_data / "shared";
    write_file(folder / "table.csv", "earlier");
    ::chmod(folder.c_str(), 0555);
    // The write succeeds in a folder where nothing can be created, so replacing the file must
    // write into the existing file.
    problems += unless("the file", write(bridge, (folder / "table.csv").string(), "replaced"), "ok:null");
    problems += unless("the contents", read_file(folder / "table.csv"), "replaced");
    problems += unless("a new file", write(bridge, (folder / "new.csv").string(), "x"),
                       "error:failed to open file at path: " + (folder / "new.csv").string() +
                           " with error: Permission denied");
    // Any scratch or temporary name left in the folder makes the list differ.
    if (names_in(folder) != std::vector<std::string>{"table.csv"}) problems += "files were left behind\n";
    ::chmod(folder.c_str(), 0755);
    return problems;
  });

  // A skip here ends only the root-only half; the first child scenario has already run.
  if (::geteuid() != 0) GTEST_SKIP() << "mounting needs root; the bind-mounted cases are not run";
  // A file bind-mounted into place cannot be renamed over; nor can anything be made in a folder
  // mounted read-only, over whose file a writable one is mounted.
  in_child([] {
    // Private propagation keeps the bind mounts made below inside this child's namespace and out
    // of the host's.
    if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
      return std::string("no mount namespace of its own: ") + std::strerror(errno);
    std::string problems;
    Bridge bridge(fs_setup());
    const fs::path open_folder = bridge.local_data / "open";
    const fs::path read_only = bridge.local_data / "read-only";
    const fs::path elsewhere = bridge.root.path() / "elsewhere";
    write_file(open_folder / "mounted.csv", "");
    write_file(read_only / "mounted.csv", "");
    write_file(elsewhere / "a.csv", "earlier a");
    write_file(elsewhere / "b.csv", "earlier b");
    // A bind mount ignores extra flags on its first call, so read-only is applied by a remount of
    // the same bind.
    const auto bind = [](const fs::path& from, const fs::path& to, unsigned long more = 0) {
      return ::mount(from.c_str(), to.c_str(), nullptr, MS_BIND, nullptr) == 0 &&
             (!more || ::mount(nullptr, to.c_str(), nullptr, MS_REMOUNT | MS_BIND | more, nullptr) == 0);
    };
    // The first mount puts a file over one that a rename could not replace. The second and third
    // make a read-only folder over one of whose files a writable file is mounted, so only writing
    // in place can succeed there.
    if (!bind(elsewhere / "a.csv", open_folder / "mounted.csv") || !bind(read_only, read_only, MS_RDONLY) ||
        !bind(elsewhere / "b.csv", read_only / "mounted.csv"))
      return std::string("cannot bind-mount: ") + std::strerror(errno);
    for (const fs::path& folder : {open_folder, read_only}) {
      problems += unless(folder.filename().string(), write(bridge, (folder / "mounted.csv").string(), "replaced"), "ok:null");
      if (names_in(folder) != std::vector<std::string>{"mounted.csv"}) problems += "files were left behind\n";
    }
    // Both writes landed in the files that are mounted into place.
    problems += unless("through the first mount", read_file(elsewhere / "a.csv"), "replaced");
    problems += unless("through the second mount", read_file(elsewhere / "b.csv"), "replaced");
    ::umount((read_only / "mounted.csv").c_str());
    ::umount(read_only.c_str());
    ::umount((open_folder / "mounted.csv").c_str());
    return problems;
  });
}

TEST(FsWrite, WithoutUnnamedFilesANamedOneIsUsedAndNeverLeftBehind) {
  in_child([] {
    // Only its return value and errno are used here. The check that follows confirms that opening
    // an unnamed file in /tmp now fails with EOPNOTSUPP.
    if (!unnamed_files::refuse()) return std::string("no system call filter: ") + std::strerror(errno);
    if (::open("/tmp", O_TMPFILE | O_WRONLY, 0600) >= 0 || errno != EOPNOTSUPP) return std::string("filter ineffective");
    std::string problems;
    Bridge bridge(fs_setup());
    const fs::path folder = bridge.local_data;
    std::string longest;
    for (int i = 0; i < 85; ++i) longest += "\xE8\xA1\xA8";
    // A new write and a replacement, for an ordinary name and for the 255-byte name, all with
    // unnamed files unavailable.
    for (const std::string& name : {std::string("table.csv"), longest}) {
      const fs::path target = folder / name;
      problems += unless("new " + name, write(bridge, target.string(), "first"), "ok:null");
      problems += unless("again " + name, write(bridge, target.string(), "second"), "ok:null");
      problems += unless("contents " + name, read_file(target), "second");
    }
    // A write that fails part way leaves the earlier file as it was, and nothing else.
    struct sigaction ignore{};
    // If SIGXFSZ is ignored, going past the size limit makes the write fail with EFBIG instead of
    // ending the process.
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGXFSZ, &ignore, nullptr);
    rlimit small{1024, RLIM_INFINITY};
    // `getrlimit` overwrites the initial values, so only the soft limit is lowered. Nothing is
    // restored, because the child ends with the scenario.
    getrlimit(RLIMIT_FSIZE, &small);
    small.rlim_cur = 1024;
    setrlimit(RLIMIT_FSIZE, &small);
    const fs::path target = folder / "table.csv";
    problems += unless("too large", write(bridge, target.string(), std::string(64 * 1024, 'x')),
                       "error:failed to write bytes to file at path: " + target.string() +
                           " with error: File too large");
    problems += unless("kept", read_file(target), "second");
    // The failed 64 KiB write must leave neither its named scratch file nor any partial file
    // behind.
    if (names_in(folder) != std::vector<std::string>{"table.csv", longest}) problems += "files were left behind\n";
    return problems;
  });
}

// A folder that both the test and its child process know: named by the test's process id.
fs::path shared_folder(pid_t test) {
  // The child is started by the test process, so its `getppid()` gives the same id, and both
  // processes build the same path.
  return fs::temp_directory_path() / ("trama-scratch-test-" + std::to_string(test));
}

TEST(ScratchFiles, AreRemovedWhenTheProcessEndsByExitOrBySignal) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const fs::path folder = shared_folder(::getpid());
  fs::create_directories(folder);
  // In the child: one file made and still held, one made and settled, then the end.
  const auto make_files_then = [](const std::function<void()>& end) {
    const fs::path folder = shared_folder(::getppid());
    trama::UniqueFd dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY));
    // The creator opens the file exclusively and closes it again at once; `make` is given its
    // folder and name, and its result is tested as a flag below.
    auto held = trama::ScratchFile::make(dir.get(), ".held", [&] {
      return trama::UniqueFd(::openat(dir.get(), ".held", O_WRONLY | O_CREAT | O_EXCL, 0600)).get() >= 0;
    });
    auto settled = trama::ScratchFile::make(dir.get(), ".settled", [&] {
      return trama::UniqueFd(::openat(dir.get(), ".settled", O_WRONLY | O_CREAT | O_EXCL, 0600)).get() >= 0;
    });
    // Exit code 3 marks a failed setup, which no expectation accepts.
    if (!held || !settled) std::_Exit(3);
    // Once settled, the file has been renamed to "kept" and must no longer be removed.
    settled->settle([&] { return ::renameat(dir.get(), ".settled", dir.get(), "kept") == 0; });
    end();
    std::_Exit(4);  // not reached
  };
  // Ending through `exit_process` must remove the pending file, leaving only "kept".
  EXPECT_EXIT(make_files_then([] { trama::exit_process(0); }), testing::ExitedWithCode(0), "");
  EXPECT_EQ(names_in(folder), std::vector<std::string>{"kept"});
  fs::remove(folder / "kept");
  for (const int signal : {SIGTERM, SIGINT}) {
    // The process must still die by that same signal, after the pending file is gone. `pause`
    // keeps the child waiting until the signal ends it.
    EXPECT_EXIT(make_files_then([signal] { ::kill(::getpid(), signal); ::pause(); }),
                testing::KilledBySignal(signal), "");
    EXPECT_EQ(names_in(folder), std::vector<std::string>{"kept"}) << strsignal(signal);
    fs::remove(folder / "kept");
  }
  // Removes the shared folder so that later runs start empty.
  fs::remove_all(folder);
}

TEST(FsWrite, ReplacesTheWholeFileKeepingItsPermissionsAndLeavesNoTemporaryFile) {
  Bridge bridge(fs_setup());
  const fs::path folder = bridge.local_data / "exports dir ü";
  const fs::path target = folder / "table 1.csv";
  // A write into a folder that does not exist yet fails and creates no folder.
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
  // The replacement left no temporary file beside the target.
  EXPECT_EQ(names_in(folder), std::vector<std::string>{"table 1.csv"});

  // The options the page may send: appending, and a file that must be new.
  EXPECT_EQ(write(bridge, target.string(), "+more", R"({"append":true})"), "ok:null");
  EXPECT_EQ(read_file(target), "second+more");
  // createNew refuses an existing file but makes a new one, and create:false refuses a missing
  // file.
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
  // With the 1 KiB limit, the 64 KiB write fails part way.
  const std::string answer = write(bridge, target.string(), std::string(64 * 1024, 'x'));
  setrlimit(RLIMIT_FSIZE, &before);
  sigaction(SIGXFSZ, &previous, nullptr);

  EXPECT_EQ(answer, "error:failed to write bytes to file at path: " + target.string() +
                        " with error: File too large");
  // The whole earlier contents remain, and the folder listing shows that no partial or scratch
  // file is left.
  EXPECT_EQ(read_file(target), "the earlier contents");
  EXPECT_EQ(names_in(bridge.local_data), std::vector<std::string>{"table.csv"});
}

TEST(FsWrite, AFileChosenInTheSaveDialogCanBeWrittenItsNeighboursCannot) {
  Bridge bridge(fs_setup());
  const fs::path chosen = bridge.root.path() / "Documents/export.csv";
  const fs::path neighbour = bridge.root.path() / "Documents/other.csv";
  fs::create_directories(chosen.parent_path());
  // The Documents folder lies outside every scope, so writing there is refused until the dialog
  // admits a file.
  EXPECT_EQ(write(bridge, chosen.string(), "a,b"), "error:forbidden path: " + chosen.string());

  // A cancelled dialog answers null and admits nothing.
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
  // The admitted name now leads outside the scope, so the write is refused and the link's target
  // is left unchanged.
  fs::remove(chosen);
  fs::create_symlink(bridge.root.path() / "elsewhere.txt", chosen);
  EXPECT_EQ(write(bridge, chosen.string(), "overwrite"), "error:forbidden path: " + chosen.string());
  EXPECT_EQ(read_file(bridge.root.path() / "elsewhere.txt"), "keep");
}

}  // namespace
}  // namespace bridge_test
