// The path, shell and dialog commands and the plugins' page scripts.
#include <gtest/gtest.h>

#include <unistd.h>

#include <stdexcept>
#include <thread>

#include "bridge/command_args.hpp"
#include "bridge_fixture.hpp"
#include "trama/plugins.hpp"

namespace bridge_test {
namespace {

// Every path, shell and dialog command key the tests below call is granted to the main window, and
// the dialog and shell plugins are registered.
Bridge::Setup plugin_setup() {
  Bridge::Setup setup;
  for (const char* key :
       {"plugin:path|resolve_directory", "plugin:path|normalize", "plugin:path|join",
        "plugin:path|basename", "plugin:path|extname", "plugin:path|dirname",
        "plugin:shell|open", "plugin:dialog|save", "plugin:dialog|open", "plugin:dialog|message",
        "plugin:dialog|confirm", "plugin:dialog|ask"})
    setup.allowed[key] = {main_window_grant()};
  setup.plugins.push_back(trama::plugins::dialog());
  setup.plugins.push_back(trama::plugins::shell());
  return setup;
}

// Success answers come back as "ok:" plus the JSON encoding of the value, so ok_text("/tmp") is
// ok:"/tmp", with the quotes and any escapes.
std::string ok_text(const std::string& text) { return "ok:" + nlohmann::json(text).dump(); }

// The three kinds of command, as a plugin's table runs them.
TEST(CommandTable, RunsEachKindWhereItBelongsAndTakesNoCommandItLacks) {
  using Value = trama::Result<nlohmann::json>;
  using Answer = trama::Result<trama::Reply>;
  // This stays the default id until the "blocking" command runs, which lets the checks after the
  // loop show that command ran, and where.
  std::thread::id worker_thread;
  trama::CommandTable table;
  // Sync commands return a JSON value, worker commands return a Reply and run off the calling
  // thread, and answering commands resolve the invoke themselves.
  table.sync("value", [](trama::Invoke& call) -> Value { return call.args; })
      .sync("refuse", [](trama::Invoke&) -> Value { return trama::fail("no"); })
      .worker("blocking",
              [&](const trama::Invoke&) -> Answer {
                worker_thread = std::this_thread::get_id();
                return trama::Reply::json_value("done");
              })
      .worker("throws", [](const trama::Invoke&) -> Answer { throw std::runtime_error("broke"); })
      .worker("fails", [](const trama::Invoke&) -> Answer { return trama::fail("failed"); })
      .answering("later", [](trama::Invoke& call) { call.resolve(7); });
  struct Case {
    const char* command;
    std::string answer;
  };
  // "value" echoes the arguments {"a":1} set below, and each error case keeps its own text.
  const Case cases[] = {
      {"value", R"(ok:{"a":1})"}, {"refuse", "error:no"},    {"blocking", R"(ok:"done")"},
      {"throws", "error:broke"},  {"fails", "error:failed"}, {"later", "ok:7"},
  };
  for (const Case& c : cases) {
    Answers answers;
    {
      trama::Invoke invoke;
      invoke.command = c.command;
      invoke.args = {{"a", 1}};
      invoke.set_responder(answers.responder());
      EXPECT_TRUE(table.invoke(invoke)) << c.command;
    }
    EXPECT_EQ(describe(answers.first()), c.answer) << c.command;
    // Exactly one reply per command, so no kind answers twice.
    EXPECT_EQ(answers.replies.size(), 1u) << c.command;
  }
  EXPECT_NE(worker_thread, std::thread::id());
  EXPECT_NE(worker_thread, std::this_thread::get_id());

  Answers none;
  trama::Invoke unknown;
  unknown.command = "missing";
  unknown.set_responder(none.responder());
  // An unknown command is refused by the table and its responder is never called.
  EXPECT_FALSE(table.invoke(unknown));
  EXPECT_FALSE(unknown.answered());
}

// The options that fall back to their defaults rather than fail a call.
TEST(CommandArgs, TheLenientReadersFallBackToTheirDefaults) {
  // One "options" header text, or none, with the file write options expected from it.
  struct WriteCase {
    std::optional<std::string> header;
    bool append, create, create_new;
    std::optional<mode_t> mode;
    std::optional<int> base_dir;
  };
  // Defaults are append false, create true, createNew false. 420 is octal 0644, and 4095 (07777)
  // comes out as 0777 because only the permission bits are kept. A null create keeps its default
  // and unknown keys are skipped. One option of the wrong type, a negative mode, a non-object or
  // non-JSON header all leave every option at its default.
  const WriteCase writes[] = {
      {std::nullopt, false, true, false, std::nullopt, std::nullopt},
      {R"({"append":true,"mode":420,"baseDir":11})", true, true, false, 0644, 11},
      {R"({"create":null,"createNew":true,"other":"x"})", false, true, true, std::nullopt, std::nullopt},
      {R"({"mode":4095})", false, true, false, 0777, std::nullopt},
      // One option of the wrong type, and none of the others counts either.
      {R"({"append":"yes","mode":420})", false, true, false, std::nullopt, std::nullopt},
      {R"({"mode":-1,"append":true})", false, true, false, std::nullopt, std::nullopt},
      {R"({"baseDir":"11","append":true})", false, true, false, std::nullopt, std::nullopt},
      {"[1]", false, true, false, std::nullopt, std::nullopt},
      {"not json", false, true, false, std::nullopt, std::nullopt},
  };
  for (const WriteCase& c : writes) {
    trama::Invoke invoke;
    // The first case sends no header at all.
    if (c.header) invoke.headers["options"] = *c.header;
    const trama::FileWriteOptions options = trama::file_write_options(invoke);
    const std::string name = c.header.value_or("(none)");
    EXPECT_EQ(options.append, c.append) << name;
    EXPECT_EQ(options.create, c.create) << name;
    EXPECT_EQ(options.create_new, c.create_new) << name;
    EXPECT_EQ(options.mode, c.mode) << name;
    EXPECT_EQ(options.base_dir, c.base_dir) << name;
  }

  // A read's "baseDir" alone is left out when it is no whole number.
  EXPECT_EQ(trama::base_dir_option({{"baseDir", 11}}), 11);
  for (const nlohmann::json& options :
       {nlohmann::json::object(), nlohmann::json{{"baseDir", "11"}}, nlohmann::json{{"baseDir", 1.5}}})
    EXPECT_EQ(trama::base_dir_option(options), std::nullopt) << options;
  trama::Invoke invoke;
  invoke.args = {{"options", "no object"}};
  // An "options" argument that is not an object reads as an empty object rather than failing the
  // call.
  EXPECT_TRUE(trama::options_arg(invoke).empty());
  invoke.args = {{"options", {{"title", "T"}, {"multiple", 1}, {"filters", nullptr}}}};
  const nlohmann::json& options = trama::options_arg(invoke);
  // A member is returned only when it exists with the asked type: 1 is no bool, null is no text,
  // and a non-object has no members.
  EXPECT_EQ(trama::lenient_member<std::string>(options, "title"), "T");
  EXPECT_EQ(trama::lenient_member<bool>(options, "multiple"), std::nullopt);
  EXPECT_EQ(trama::lenient_member<std::string>(options, "filters"), std::nullopt);
  EXPECT_EQ(trama::lenient_member<std::string>(options, "missing"), std::nullopt);
  EXPECT_EQ(trama::lenient_member<std::string>(nlohmann::json("text"), "title"), std::nullopt);
}

TEST(PathPlugin, ResolvesBaseDirectoriesAndAppendsThePartsAsTheyStand) {
  Bridge bridge(plugin_setup());
  const std::string res = bridge.resource.string();
  const std::string home = bridge.home.string();
  // Each call sends the arguments to resolve_directory and returns the answer as text.
  const auto resolve = [&](nlohmann::json args) {
    return bridge.call({.key = "plugin:path|resolve_directory", .args = std::move(args)});
  };
  struct Case {
    nlohmann::json args;
    std::string answer;
  };
  // Parts are appended under the base folder, never replacing it. A leading "/" goes under _root_,
  // a leading ".." becomes _up_, and "." parts, doubled and trailing slashes are dropped. For
  // example, "../a/./b//c/" becomes res/_up_/a/b/c.
  const Case cases[] = {
      {{{"directory", 11}, {"path", "./assets/tobrin_by_gene.json"}}, ok_text(res + "/assets/tobrin_by_gene.json")},
      {{{"directory", 11}, {"path", "/etc/passwd"}}, ok_text(res + "/_root_/etc/passwd")},
      {{{"directory", 11}, {"path", "../a/./b//c/"}}, ok_text(res + "/_up_/a/b/c")},
      {{{"directory", 11}, {"path", "with space/é.json"}}, ok_text(res + "/with space/é.json")},
      {{{"directory", 11}}, ok_text(res)},
      {{{"directory", 15}, {"path", "x"}}, ok_text(home + "/.local/share/org.example.probe/x")},
      {{{"directory", 17}}, ok_text(home + "/.local/share/org.example.probe/logs")},
      {{{"directory", 2}}, ok_text(home + "/.cache")},
      {{{"directory", 13}}, ok_text(home + "/.config/org.example.probe")},
      {{{"directory", 18}}, ok_text(home + "/Desktop")},
      {{{"directory", 21}}, ok_text(home)},
      {{{"directory", 12}}, ok_text("/tmp")},
      {{{"directory", 22}}, "error:unknown path"},  // no XDG_RUNTIME_DIR
      {{{"directory", 1}}, "error:unknown path"},   // no music folder configured
      {{{"directory", 24}}, "error:invalid args `directory` for command `resolve_directory`: no base directory has the number 24"},
      {{{"path", "x"}}, "error:invalid args `directory` for command `resolve_directory`: missing required key"},
  };
  for (const Case& c : cases) EXPECT_EQ(resolve(c.args), c.answer) << c.args.dump();

  // The user's own folders, from user-dirs.dirs.
  write_file(bridge.home / ".config/user-dirs.dirs",
             "# written by xdg-user-dirs-update\nXDG_MUSIC_DIR=\"$HOME/Tunes\"\n"
             "XDG_DOCUMENTS_DIR=\"/srv/docs/\"\n");
  // The music folder that failed above now resolves through the file.
  EXPECT_EQ(resolve({{"directory", 1}}), ok_text(home + "/Tunes"));
  EXPECT_EQ(resolve({{"directory", 6}, {"path", "a.csv"}}), ok_text("/srv/docs/a.csv"));
}

TEST(PathPlugin, WithoutAnExecutableFolderTheResourceFolderIsAnUnknownPath) {
  // With no variables and no executable folder, only 12 of these four numbers still resolves.
  trama::DirectoryEnv env;
  env.variable = [](std::string_view) { return std::nullopt; };
  EXPECT_FALSE(trama::base_directory_path(11, env, "x"));
  EXPECT_FALSE(trama::base_directory_path(21, env, "x"));
  EXPECT_FALSE(trama::base_directory_path(15, env, "x"));
  EXPECT_TRUE(trama::base_directory_path(12, env, "x"));
  env.executable_dir = "/opt/app";
  // Directories can also be named by text, and "$RESOURCE" follows the executable folder once it
  // is set, while "$APP" still fails.
  EXPECT_EQ(trama::base_directory_path("$RESOURCE", env, "x"), "/opt/app");
  EXPECT_FALSE(trama::base_directory_path("$APP", env, "x"));
}

TEST(PathPlugin, PlainPathArithmetic) {
  Bridge bridge(plugin_setup());
  struct Case {
    std::string command;
    nlohmann::json args;
    std::string answer;
  };
  // A ".." above the root is dropped, but leading ".." parts of a relative path are kept, and an
  // empty path is ".". Join appends an absolute part as it stands, so a, /b, ../c gives a/b/../c,
  // which is a/c. Extname takes only the last suffix and treats a leading-dot name as having none,
  // and dirname of a bare name is ".".
  const Case cases[] = {
      {"normalize", {{"path", "/a/./b/../c//d/"}}, ok_text("/a/c/d")},
      {"normalize", {{"path", "../a/../../b"}}, ok_text("../../b")},
      {"normalize", {{"path", "/../x"}}, ok_text("/x")},
      {"normalize", {{"path", ""}}, ok_text(".")},
      {"join", {{"paths", {"a", "/b", "../c"}}}, ok_text("a/c")},
      {"basename", {{"path", "/data/table.csv"}, {"ext", ".csv"}}, ok_text("table")},
      {"basename", {{"path", "/data/"}}, ok_text("data")},
      {"extname", {{"path", "/data/table.tar.gz"}}, ok_text(".gz")},
      {"extname", {{"path", "/data/.hidden"}}, ok_text("")},
      {"dirname", {{"path", "/data/table.csv"}}, ok_text("/data")},
      {"dirname", {{"path", "table.csv"}}, ok_text(".")},
      {"dirname", {{"path", "/data"}}, ok_text("/")},
  };
  for (const Case& c : cases)
    EXPECT_EQ(bridge.call({.key = "plugin:path|" + c.command, .args = c.args}), c.answer)
        << c.command << " " << c.args.dump();
}

TEST(ShellPlugin, OpensOnlyWebMailAndTelephoneAddresses) {
  Bridge bridge(plugin_setup());
  // The fake desktop records what it was asked to open, so the test can check which addresses got
  // through.
  FakeDesktop& desktop = bridge.runtime->desktop_;
  const std::vector<std::string> opened = {"https://www.proteinatlas.org/", "http://example.org/a?b=c",
                                           "mailto:someone@example.org", "tel:+4912345"};
  for (const std::string& address : opened)
    EXPECT_EQ(bridge.call({.key = "plugin:shell|open", .args = {{"path", address}}}), "ok:null") << address;
  // All four accepted addresses reach the desktop, in the order sent.
  EXPECT_EQ(desktop.opened_uris, opened);
  // The refused list covers other schemes, a bare path, the empty text, a leading space and a
  // one-slash scheme. The refusal quotes the address as sent.
  for (const std::string address : {"file:///etc/passwd", "javascript:alert(1)", "ftp://example.org/",
                                    "/usr/bin/xterm", "", " https://example.org/", "https:/x"})
    EXPECT_EQ(bridge.call({.key = "plugin:shell|open", .args = {{"path", address}}}),
              "error:refused to open \"" + address +
                  "\": only http://, https://, mailto: and tel: addresses are opened");
  // No refused address ever reached the desktop.
  EXPECT_EQ(desktop.opened_uris.size(), opened.size());

  // A desktop failure comes back as the call's error text.
  desktop.open_uri_failure = "no handler for mailto";
  EXPECT_EQ(bridge.call({.key = "plugin:shell|open", .args = {{"path", "mailto:x@example.org"}}}),
            "error:no handler for mailto");
}

TEST(DialogPlugin, SaveSplitsTheDefaultPathAndPassesTheOptions) {
  Bridge bridge(plugin_setup());
  FakeDesktop& desktop = bridge.runtime->desktop_;
  const std::string root = bridge.root.path().string();
  fs::create_directories(bridge.root.path() / "Exports");
  // getcwd with a null buffer allocates the text, so it is freed through std::free.
  std::unique_ptr<char, decltype(&std::free)> here(::getcwd(nullptr, 0), &std::free);
  const std::string cwd = here.get();
  struct Case {
    std::string default_path;
    std::optional<std::string> folder;
    std::optional<std::string> name;
  };
  // An existing folder, with or without a trailing slash, becomes the folder with no name.
  // Otherwise the last part is the name and the rest is the folder, even one that does not exist.
  // A bare name gives no folder, a relative folder is made absolute against the working folder,
  // and "/TP53.csv" gives the folder "/".
  const Case cases[] = {
      {"TP53.csv", std::nullopt, "TP53.csv"},
      {root + "/Exports", root + "/Exports", std::nullopt},
      {root + "/Exports/", root + "/Exports/", std::nullopt},
      {root + "/Exports/TP53 ü.csv", root + "/Exports", "TP53 ü.csv"},
      {root + "/Missing/TP53.csv", root + "/Missing", "TP53.csv"},
      {"/TP53.csv", "/", "TP53.csv"},
      {"sub/TP53.csv", cwd + "/sub", "TP53.csv"},
  };
  for (const Case& c : cases) {
    // Cleared first, so each case checks only the options of its own call.
    desktop.saved_with.reset();
    EXPECT_EQ(bridge.call({.key = "plugin:dialog|save", .args = {{"options", {{"defaultPath", c.default_path}}}}}),
              "ok:null");
    ASSERT_TRUE(desktop.saved_with) << c.default_path;
    EXPECT_EQ(desktop.saved_with->folder, c.folder) << c.default_path;
    EXPECT_EQ(desktop.saved_with->file_name, c.name) << c.default_path;
  }

  // The unknown option is skipped rather than refused, and without defaultPath no folder is
  // passed.
  EXPECT_EQ(bridge.call({.key = "plugin:dialog|save",
                         .args = {{"options",
                                   {{"title", "Export"},
                                    {"filters", {{{"name", "CSV"}, {"extensions", {"csv"}}}}},
                                    {"canCreateDirectories", false},
                                    {"unknown", 1}}}}}),
            "ok:null");
  const trama::SaveDialogOptions& options = *desktop.saved_with;
  EXPECT_EQ(options.title, "Export");
  ASSERT_EQ(options.filters.size(), 1u);
  EXPECT_EQ(options.filters[0].name, "CSV");
  EXPECT_EQ(options.filters[0].extensions, std::vector<std::string>{"csv"});
  EXPECT_FALSE(options.can_create_directories);
  EXPECT_FALSE(options.folder);
  // The dialog is parented to the calling main window.
  EXPECT_EQ(options.parent, bridge.app->runtime().find_window("main"));
}

TEST(DialogPlugin, MessagesAnswerTheUsersChoice) {
  Bridge bridge(plugin_setup());
  FakeDesktop& desktop = bridge.runtime->desktop_;
  using Buttons = trama::MessageDialogOptions::Buttons;
  struct Case {
    std::string command;
    bool accept;
    std::string answer;
    Buttons buttons;
  };
  // "message" answers null, while confirm and ask answer the user's choice as a boolean, and each
  // command picks its own buttons.
  const Case cases[] = {
      {"message", true, "ok:null", Buttons::ok},
      {"confirm", true, "ok:true", Buttons::ok_cancel},
      {"confirm", false, "ok:false", Buttons::ok_cancel},
      {"ask", false, "ok:false", Buttons::yes_no},
  };
  for (const Case& c : cases) {
    desktop.accept = c.accept;
    EXPECT_EQ(bridge.call({.key = "plugin:dialog|" + c.command,
                           .args = {{"message", "Delete?"}, {"kind", "warning"}}}),
              c.answer)
        << c.command;
    EXPECT_EQ(desktop.message_with->message, "Delete?");
    EXPECT_EQ(desktop.message_with->kind, trama::MessageKind::warning);
    EXPECT_EQ(desktop.message_with->buttons, c.buttons) << c.command;
  }
  // The message text is required, unlike the other options.
  EXPECT_EQ(bridge.call({.key = "plugin:dialog|message", .args = nlohmann::json::object()}),
            "error:invalid args `message` for command `message`: missing required key");

  desktop.open_choice = std::vector<std::string>{"/a.csv", "/b.csv"};
  // With multiple set, every chosen path is returned; without it, only the first one is.
  EXPECT_EQ(bridge.call({.key = "plugin:dialog|open", .args = {{"options", {{"multiple", true}}}}}),
            R"(ok:["/a.csv","/b.csv"])");
  EXPECT_EQ(bridge.call({.key = "plugin:dialog|open"}), R"(ok:"/a.csv")");
  desktop.open_choice.reset();
  // A dialog closed without a choice answers null.
  EXPECT_EQ(bridge.call({.key = "plugin:dialog|open"}), "ok:null");
}

TEST(PageScripts, TheDialogAndShellPluginsCarryTheirScriptsAsWritten) {
  const auto dialog = trama::plugins::dialog();
  const auto shell = trama::plugins::shell();
  ASSERT_TRUE(dialog->page_script());
  ASSERT_TRUE(shell->page_script());
  // The scripts must equal the page.js files in the plugins' folders byte for byte.
  EXPECT_EQ(*dialog->page_script(), read_file(TRAMA_PLUGINS_DIR "/dialog/page.js"));
  EXPECT_EQ(*shell->page_script(), read_file(TRAMA_PLUGINS_DIR "/shell/page.js"));
  // The fs and upload plugins carry no page script.
  EXPECT_FALSE(trama::plugins::fs()->page_script());
  EXPECT_FALSE(trama::plugins::upload()->page_script());
}

}  // namespace
}  // namespace bridge_test
