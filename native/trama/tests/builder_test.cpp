/*
 * Tests the application builder and what it starts. It checks plugin registration order and
 * reserved names, the one-value-per-type state store, and that build registers core plugins before
 * the builder's. It also covers window creation and the end of the event loop on the screenless
 * FakeRuntime, the exit codes of the process guard, and parsing of version strings and
 * configuration. Fatal stops arrive as FatalStop exceptions, so fatal_message_of compares their
 * messages inside the test process. Only StartDeathTest runs its code in a child process.
 * NamedPlugin writes into setup_log only while a test points it at a vector.
 */
#include <gtest/gtest.h>

#include <csignal>
#include <new>
#include <optional>
#include <vector>

#include "trama/process.hpp"

#include "fakes.hpp"
#include "trama/app.hpp"
#include "trama/plugins.hpp"

namespace {

using trama::Builder;

// Global so that NamedPlugin::setup, which build calls, can record into the running test's vector.
// It stays null outside the one test that sets it, so every other build logs nothing.
std::vector<std::string>* setup_log = nullptr;

// A plugin that is only a name and a tag, so a test can register a second plugin under a name that
// is already taken.
class NamedPlugin final : public trama::Plugin {
 public:
  NamedPlugin(std::string name, int tag) : Plugin(std::move(name)), tag(tag) {}
  void setup(trama::App&, const nlohmann::json& config) override {
    // Records the name, and when the configuration has an entry for this plugin also ":" and that
    // entry as compact JSON. With {"fs": {"k":1}} the log gets "fs:{\"k\":1}" for fs and plain
    // "dialog" for dialog, whose config is null.
    if (setup_log) setup_log->push_back(name() + (config.is_null() ? "" : ":" + config.dump()));
  }
  int tag;
};

using trama_fakes::FakeRuntime;
using trama_fakes::FakeWindow;

// Returns the message of the FatalStop that f throws. Any other exception passes straight through.
// A normal return yields "<no fatal stop>", so the caller's comparison fails with a readable
// value.
std::string fatal_message_of(const std::function<void()>& f) {
  try {
    f();
  } catch (const trama::FatalStop& stop) {
    return stop.message;
  }
  return "<no fatal stop>";
}

TEST(Builder, RegistersPluginsInOrderAndReplacesAnEqualName) {
  Builder b;
  b.plugin(trama::plugins::dialog())
      .plugin(trama::plugins::upload())
      .plugin(trama::plugins::fs())
      .plugin(trama::plugins::shell());
  EXPECT_EQ(b.plugin_names(), (std::vector<std::string>{"dialog", "upload", "fs", "shell"}));

  // Registering "upload" again drops the earlier plugin and appends the new one at the end. The
  // order becomes dialog, fs, shell, upload; the old slot is not kept.
  b.plugin(std::make_unique<NamedPlugin>("upload", 2));
  EXPECT_EQ(b.plugin_names(), (std::vector<std::string>{"dialog", "fs", "shell", "upload"}));
}

// The reserved check is exact and case-sensitive: "Core" and "core-x" are accepted. A refused
// plugin is not added, so the list stays empty.
TEST(Builder, RefusesTheReservedPluginNames) {
  for (const char* name : {"core", "trama"}) {
    Builder b;
    EXPECT_EQ(fatal_message_of([&] { b.plugin(std::make_unique<NamedPlugin>(name, 0)); }),
              std::string("valid plugin: plugin identifier `") + name + "` is reserved");
    EXPECT_TRUE(b.plugin_names().empty());
  }
  Builder b;
  b.plugin(std::make_unique<NamedPlugin>("Core", 0)).plugin(std::make_unique<NamedPlugin>("core-x", 0));
  EXPECT_EQ(b.plugin_names(), (std::vector<std::string>{"Core", "core-x"}));
}

namespace sample {
struct Counter {
  int value;
};
}  // namespace sample

// set keeps the first value of a type and reports false for a second, so value stays 1.
// Builder::manage turns that refusal into a fatal stop that names the type as the compiler spells
// it, anonymous namespace included.
TEST(StateStore, HoldsOneValuePerTypeAndRefusesASecond) {
  trama::StateStore store;
  EXPECT_TRUE(store.set(sample::Counter{1}));
  EXPECT_FALSE(store.set(sample::Counter{2}));
  ASSERT_NE(store.get<sample::Counter>(), nullptr);
  EXPECT_EQ(store.get<sample::Counter>()->value, 1);
  EXPECT_EQ(store.get<int>(), nullptr);

  Builder b;
  b.manage(sample::Counter{1});
  EXPECT_EQ(fatal_message_of([&] { b.manage(sample::Counter{2}); }),
            "state for type '(anonymous namespace)::sample::Counter' is already being managed");
}

// With no handler given, the builder's handler returns false for every name, the empty one and a
// plugin-style key included.
TEST(Builder, DefaultHandlerTakesNoCommand) {
  Builder b;
  for (const char* name : {"close_splashscreen", "", "plugin:fs|read_text_file"}) {
    trama::Invoke call;
    call.command = call.key = name;
    EXPECT_FALSE(b.handler()(call)) << name;
  }
}

// Eight core plugins come first in a fixed order, then the builder's plugins in registration
// order. setup runs only on the builder's plugins, in that order. Only "fs" receives a config,
// because only it has an entry.
TEST(Builder, BuildRegistersCorePluginsThenSetsUpThePluginsInOrder) {
  std::vector<std::string> log;
  setup_log = &log;
  trama::AppContext context;
  context.configuration.plugins = {{"fs", {{"k", 1}}}};
  Builder b;
  b.plugin(std::make_unique<NamedPlugin>("dialog", 0))
      .plugin(std::make_unique<NamedPlugin>("fs", 0))
      .plugin(std::make_unique<NamedPlugin>("shell", 0));
  auto app = b.build(std::move(context), std::make_unique<FakeRuntime>());
  // Cleared right after build so that no later build writes into this vector once it has gone out
  // of scope.
  setup_log = nullptr;
  ASSERT_TRUE(app.ok());
  EXPECT_EQ(app.value()->plugin_names(),
            (std::vector<std::string>{"path", "event", "window", "webview", "app", "resources",
                                      "image", "menu", "__TRAMA_CHANNEL__", "dialog", "fs",
                                      "shell"}));
  EXPECT_EQ(log, (std::vector<std::string>{"dialog", "fs:{\"k\":1}", "shell"}));
  EXPECT_NE(app.value()->state().get<trama::Env>(), nullptr);
}

// FakeRuntime(false) makes init fail with "no display". build returns that error instead of
// stopping the process.
TEST(Builder, BuildFailsWhenTheEventLoopCannotStart) {
  Builder b;
  auto app = b.build(trama::AppContext{}, std::make_unique<FakeRuntime>(false));
  ASSERT_FALSE(app.ok());
  EXPECT_EQ(app.error().message, "no display");
}

// build succeeds even though a configured window cannot be created. The window is created in
// on_ready, where the runtime's error becomes fatal with the prefix "Failed to setup app: ".
TEST(Builder, AWindowThatCannotBeCreatedIsFatal) {
  trama::AppContext context;
  context.configuration.app.windows.push_back(trama::WindowConfig{});
  context.configuration.app.windows.back().label = "broken";
  auto app = Builder().build(std::move(context), std::make_unique<FakeRuntime>());
  ASSERT_TRUE(app.ok());
  EXPECT_EQ(fatal_message_of([&] { app.value()->on_ready(); }), "Failed to setup app: not here");
}

trama::WindowConfig window(std::string label, std::string url = "index.html") {
  trama::WindowConfig config;
  config.label = std::move(label);
  config.url = std::move(url);
  return config;
}

TEST(Runtime, OneWindowPerLabelAndPageNamesOnTheFrameworksOrigin) {
  auto app = Builder().build(trama::AppContext{}, std::make_unique<FakeRuntime>()).expect("app");
  trama::Runtime& runtime = app->runtime();
  struct Case {
    const char* label;
    const char* url;
    const char* address;
  };
  const Case cases[] = {
      {"main", "index.html", "trama://localhost/index.html"},
      {"nested", "docs/guide.html", "trama://localhost/docs/guide.html"},
      {"remote", "https://example.org/a?b", "https://example.org/a?b"},
      {"other", "trama://localhost/about", "trama://localhost/about"},
  };
  for (const Case& c : cases) {
    auto created = runtime.create_window(*app, window(c.label, c.url));
    ASSERT_TRUE(created) << created.error().message;
    EXPECT_EQ(static_cast<FakeWindow*>(created.value())->url, c.address);
    EXPECT_EQ(app->get_window(c.label), created.value());
  }
  // A second window with an existing label is refused, and the first window keeps its page.
  auto again = runtime.create_window(*app, window("main", "other.html"));
  ASSERT_FALSE(again);
  EXPECT_EQ(again.error().message, "a window labeled 'main' already exists");
  EXPECT_EQ(static_cast<FakeWindow*>(app->get_window("main"))->url, "trama://localhost/index.html");
  EXPECT_EQ(app->get_window("absent"), nullptr);
}

// FakeRuntime::destroy reports a window as closed. The runtime quits with code 0 only once no
// window is left, and the closed labels become free again.
TEST(Runtime, TheLoopEndsWithZeroWhenTheLastWindowHasClosed) {
  auto owned = std::make_unique<FakeRuntime>();
  FakeRuntime& runtime = *owned;
  auto app = Builder().build(trama::AppContext{}, std::move(owned)).expect("app");
  ASSERT_TRUE(runtime.create_window(*app, window("main")));
  ASSERT_TRUE(runtime.create_window(*app, window("second")));

  runtime.destroy("second");
  EXPECT_FALSE(runtime.quit_code.has_value());
  EXPECT_EQ(app->get_window("second"), nullptr);
  EXPECT_EQ(runtime.windows().size(), 1u);

  runtime.destroy("main");
  EXPECT_EQ(runtime.quit_code, 0);
  EXPECT_TRUE(runtime.windows().empty());
  // The label is free again.
  EXPECT_TRUE(runtime.create_window(*app, window("main")));
}

// The process's guard: what reaches it from the program's main function.
char program_name[] = "program";
// Ends with nullptr like the argv of a real main; argc is 1.
char* program_argv[] = {program_name, nullptr};

// Each EXPECT_EXIT runs start in a child process. A normal return exits 0 with nothing on stderr.
// A fatal stop or an uncaught exception exits 101 after a report that names thread 'main' and a
// location. std::bad_alloc aborts with SIGABRT instead.
TEST(StartDeathTest, EndsWithZeroOr101AfterAReportOrAbortsWhenMemoryRanOut) {
  EXPECT_EXIT(trama::start(1, program_argv, [] {}), testing::ExitedWithCode(0), "^$");
  EXPECT_EXIT(trama::start(1, program_argv, [] { trama::fatal("stopped here"); }),
              testing::ExitedWithCode(101), "^fatal error in thread 'main' at .*\nstopped here\n$");
  EXPECT_EXIT(trama::start(1, program_argv, [] { (void)nlohmann::json::parse("{").dump(); }),
              testing::ExitedWithCode(101),
              "^fatal error in thread 'main' at .*:[0-9]+:\n"
              "uncaught exception nlohmann::.*parse_error: \\[json.exception.parse_error.101\\].*\n$");
  EXPECT_EXIT(trama::start(1, program_argv, [] { std::vector<int>().at(3); }),
              testing::ExitedWithCode(101), "uncaught exception std::out_of_range: ");
  // A thrown value that is not an exception is reported only by its type name, here "int".
  EXPECT_EXIT(trama::start(1, program_argv, [] { throw 7; }), testing::ExitedWithCode(101),
              "\nuncaught exception int\n$");
  EXPECT_EXIT(trama::start(1, program_argv, [] { throw std::bad_alloc(); }),
              testing::KilledBySignal(SIGABRT), "std::bad_alloc");
}

// Accepts MAJOR.MINOR.PATCH with an optional -pre-release and +build, and to_string gives the
// input back. The refused strings cover missing or extra parts, a leading zero in a numeric part
// (also "-01"), an empty pre-release or build, an empty identifier and a leading space.
TEST(SemVer, ParsesAndRefuses) {
  auto v = trama::parse_semver("0.1.0");
  ASSERT_TRUE(v.ok());
  EXPECT_EQ(v.value(), (trama::SemVer{0, 1, 0, "", ""}));
  auto full = trama::parse_semver("1.22.333-rc.1+build.7");
  ASSERT_TRUE(full.ok());
  EXPECT_EQ(full.value(), (trama::SemVer{1, 22, 333, "rc.1", "build.7"}));
  EXPECT_EQ(full.value().to_string(), "1.22.333-rc.1+build.7");
  for (const char* bad : {"", "0.1", "0.1.0.0", "01.1.0", "0.1.x", "0.1.0-", "0.1.0-01",
                          "0.1.0+", " 0.1.0", "0..1", "0.1.0-a..b"})
    EXPECT_FALSE(trama::parse_semver(bad).ok()) << bad;
}

// Fields that are not given take WindowConfig's defaults, so only width differs from a
// default-built config. Errors name the path of the key, such as ".app.windows[0].widht" for an
// unknown key, or the path and the expected type for a mistyped value.
TEST(Config, ReadsDefaultsAndRefusesUnknownOrMistypedKeys) {
  auto c = trama::config_from_json(
      nlohmann::json::parse(R"({"identifier":"a.b","app":{"windows":[{"width":10}]}})"));
  ASSERT_TRUE(c.ok());
  ASSERT_EQ(c.value().app.windows.size(), 1u);
  trama::WindowConfig expected;
  expected.width = 10;
  EXPECT_EQ(c.value().app.windows[0], expected);

  auto unknown = trama::config_from_json(
      nlohmann::json::parse(R"({"app":{"windows":[{"widht":10}]}})"));
  ASSERT_FALSE(unknown.ok());
  EXPECT_EQ(unknown.error().message, "unknown configuration key .app.windows[0].widht");
  auto mistyped = trama::config_from_json(nlohmann::json::parse(R"({"identifier":3})"));
  ASSERT_FALSE(mistyped.ok());
  EXPECT_EQ(mistyped.error().message, "configuration value .identifier must be a string");
}

}  // namespace
