/*
 * Tests the trama core: plugin registration on Builder and its reserved names, the
 * one-value-per-type rule of StateStore, the default command handler, what build does with a
 * context and a runtime, semantic-version parsing, and config_from_json's defaults and errors.
 * NamedPlugin records each setup call in the shared setup_log. Only the build test points that log
 * at a local vector, and it resets the log afterwards. FakeRuntime is a window system whose start
 * can be made to fail and which never creates a window. fatal_message_of catches trama::FatalStop,
 * so fatal stops are checked in-process without death tests.
 */
#include <gtest/gtest.h>

#include "trama/app.hpp"
#include "trama/plugins.hpp"

namespace {

using trama::Builder;

// Null except during the build test, and setup writes to it only while it is set.
std::vector<std::string>* setup_log = nullptr;

class NamedPlugin final : public trama::Plugin {
 public:
  NamedPlugin(std::string name, int tag) : Plugin(std::move(name)), tag(tag) {}
  void setup(trama::App&, const nlohmann::json& config) override {
    // Logs the name, plus ":" and the dumped config when the plugin has one; for example
    // "fs:{"k":1}".
    if (setup_log) setup_log->push_back(name() + (config.is_null() ? "" : ":" + config.dump()));
  }
  int tag;
};

class FakeRuntime final : public trama::Runtime {
 public:
  // With starts false, init fails with "no display", and build passes that failure on as its
  // error.
  explicit FakeRuntime(bool starts = true) : starts_(starts) {}
  trama::Result<void> init() override {
    if (!starts_) return trama::Error{"no display"};
    return {};
  }
  int run(trama::App&) override { return 0; }
  // Creation always fails, so any configured window makes on_ready end in a fatal stop.
  trama::Result<trama::Window*> create_window(trama::App&, const trama::WindowConfig&) override {
    return trama::Error{"not here"};
  }
  trama::Window* find_window(std::string_view) override { return nullptr; }

 private:
  bool starts_;
};

// Returns the fatal stop's message, or "<no fatal stop>" when f returns normally; any other
// exception propagates.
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

  // Re-adding "upload" drops the earlier entry and appends the new one, so it moves to the end.
  b.plugin(std::make_unique<NamedPlugin>("upload", 2));
  EXPECT_EQ(b.plugin_names(), (std::vector<std::string>{"dialog", "fs", "shell", "upload"}));
}

TEST(Builder, RefusesTheReservedPluginNames) {
  for (const char* name : {"core", "trama"}) {
    Builder b;
    EXPECT_EQ(fatal_message_of([&] { b.plugin(std::make_unique<NamedPlugin>(name, 0)); }),
              std::string("valid plugin: plugin identifier `") + name + "` is reserved");
    EXPECT_TRUE(b.plugin_names().empty());
  }
  Builder b;
  // The reserved check matches exact names only, so "Core" and "core-x" are accepted.
  b.plugin(std::make_unique<NamedPlugin>("Core", 0)).plugin(std::make_unique<NamedPlugin>("core-x", 0));
  EXPECT_EQ(b.plugin_names(), (std::vector<std::string>{"Core", "core-x"}));
}

namespace sample {
struct Counter {
  int value;
};
}  // namespace sample

TEST(StateStore, HoldsOneValuePerTypeAndRefusesASecond) {
  trama::StateStore store;
  EXPECT_TRUE(store.set(sample::Counter{1}));
  // The second set fails and the first value, 1, stays stored.
  EXPECT_FALSE(store.set(sample::Counter{2}));
  ASSERT_NE(store.get<sample::Counter>(), nullptr);
  EXPECT_EQ(store.get<sample::Counter>()->value, 1);
  EXPECT_EQ(store.get<int>(), nullptr);

  Builder b;
  b.manage(sample::Counter{1});
  EXPECT_EQ(fatal_message_of([&] { b.manage(sample::Counter{2}); }),
            "state for type '(anonymous namespace)::sample::Counter' is already being managed");
}

TEST(Builder, DefaultHandlerTakesNoCommand) {
  Builder b;
  // Even the name of a real command is not handled; the default handler answers false for each.
  for (const char* name : {"close_splashscreen", "", "plugin:fs|read_text_file"}) {
    trama::Invoke call;
    call.command = call.key = name;
    EXPECT_FALSE(b.handler()(call)) << name;
  }
}

TEST(Builder, BuildRegistersCorePluginsThenSetsUpThePluginsInOrder) {
  std::vector<std::string> log;
  setup_log = &log;
  trama::AppContext context;
  // Only fs has configuration, so the other plugins receive null and are logged by name alone.
  context.configuration.plugins = {{"fs", {{"k", 1}}}};
  Builder b;
  b.plugin(std::make_unique<NamedPlugin>("dialog", 0))
      .plugin(std::make_unique<NamedPlugin>("fs", 0))
      .plugin(std::make_unique<NamedPlugin>("shell", 0));
  auto app = b.build(std::move(context), std::make_unique<FakeRuntime>());
  setup_log = nullptr;
  ASSERT_TRUE(app.ok());
  // The framework's nine plugins come first, then the application's three in registration order.
  EXPECT_EQ(app.value()->plugin_names(),
            (std::vector<std::string>{"path", "event", "window", "webview", "app", "resources",
                                      "image", "menu", "__TRAMA_CHANNEL__", "dialog", "fs",
                                      "shell"}));
  EXPECT_EQ(log, (std::vector<std::string>{"dialog", "fs:{\"k\":1}", "shell"}));
  // build also stores an Env state.
  EXPECT_NE(app.value()->state().get<trama::Env>(), nullptr);
}

TEST(Builder, BuildFailsWhenTheEventLoopCannotStart) {
  Builder b;
  auto app = b.build(trama::AppContext{}, std::make_unique<FakeRuntime>(false));
  ASSERT_FALSE(app.ok());
  EXPECT_EQ(app.error().message, "no display");
}

TEST(Builder, AWindowThatCannotBeCreatedIsFatal) {
  trama::AppContext context;
  context.configuration.app.windows.push_back(trama::WindowConfig{});
  auto app = Builder().build(std::move(context), std::make_unique<FakeRuntime>());
  // build itself succeeds; the failed window shows only when on_ready runs, prefixed "Failed to
  // setup app: ".
  ASSERT_TRUE(app.ok());
  EXPECT_EQ(fatal_message_of([&] { app.value()->on_ready(); }), "Failed to setup app: not here");
}

TEST(SemVer, ParsesAndRefuses) {
  auto v = trama::parse_semver("0.1.0");
  ASSERT_TRUE(v.ok());
  EXPECT_EQ(v.value(), (trama::SemVer{0, 1, 0, "", ""}));
  auto full = trama::parse_semver("1.22.333-rc.1+build.7");
  ASSERT_TRUE(full.ok());
  EXPECT_EQ(full.value(), (trama::SemVer{1, 22, 333, "rc.1", "build.7"}));
  EXPECT_EQ(full.value().to_string(), "1.22.333-rc.1+build.7");
  // Refused here: too few or too many parts, leading zeros, a non-numeric part, an empty
  // pre-release or build, a pre-release "01", leading space, and an empty part.
  for (const char* bad : {"", "0.1", "0.1.0.0", "01.1.0", "0.1.x", "0.1.0-", "0.1.0-01",
                          "0.1.0+", " 0.1.0", "0..1", "0.1.0-a..b"})
    EXPECT_FALSE(trama::parse_semver(bad).ok()) << bad;
}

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
  // The error names the unknown key by its full path, including the array index.
  EXPECT_EQ(unknown.error().message, "unknown configuration key .app.windows[0].widht");
  auto mistyped = trama::config_from_json(nlohmann::json::parse(R"({"identifier":3})"));
  ASSERT_FALSE(mistyped.ok());
  EXPECT_EQ(mistyped.error().message, "configuration value .identifier must be a string");
}

}  // namespace
