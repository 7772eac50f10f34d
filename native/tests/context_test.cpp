/*
 * Tests the application context that varneler_lib::build_app_context produces and how it is built
 * on its own thread. The first group checks the one window's configuration, the identity, build
 * and bundle sections, the package record and the embedded window icon, and checks that the
 * generated configuration equals the one parsed from PENDREL_CONFIG_FILE. context_json is checked
 * on a default record, so its output follows whatever the record holds. The last group passes the
 * helper builds to build_context_on_own_thread. It checks the thread's name and stack size, and
 * that a fatal stop or another exception ends the process with code 101 while std::bad_alloc
 * aborts.
 */
#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <new>

#include <pthread.h>

#include "context/context.hpp"
#include "context/thread.hpp"
#include "inspect_json.hpp"
#include "states/states.hpp"
#include "trama/state.hpp"

namespace {

TEST(Context, TheOneWindowHasEveryOptionOfTheConfiguration) {
  const auto context = varneler_lib::build_app_context();
  const auto& windows = context.configuration.app.windows;
  ASSERT_EQ(windows.size(), 1u);
  trama::WindowConfig expected;  // the framework's defaults ...
  expected.label = "main";       // ... with the program's own values
  expected.url = "index.html";
  expected.title = "Pendrel";
  expected.width = 1200.0;
  expected.height = 900.0;
  // Comparing the whole record means every field not set above must still hold the framework's
  // default.
  EXPECT_EQ(windows[0], expected);
  // The defaults that the configuration relies on, spelled out.
  const auto& w = windows[0];
  EXPECT_TRUE(w.create && w.drag_drop_enabled && w.resizable && w.maximizable && w.minimizable &&
              w.closable && w.focus && w.visible && w.decorations && w.shadow);
  EXPECT_FALSE(w.center || w.fullscreen || w.transparent || w.maximized || w.always_on_top ||
               w.always_on_bottom || w.visible_on_all_workspaces || w.content_protected ||
               w.skip_taskbar || w.hidden_title || w.accept_first_mouse || w.incognito ||
               w.zoom_hotkeys_enabled || w.browser_extensions_enabled || w.use_https_scheme);
  // Each of these fields must test false when converted to bool.
  EXPECT_FALSE(w.x || w.y || w.min_width || w.min_height || w.max_width || w.max_height ||
               w.user_agent || w.theme || w.devtools || w.parent || w.background_color);
  EXPECT_EQ(w.title_bar_style, "Visible");
}

TEST(Context, IdentityBuildAndPackagingSections) {
  const auto c = varneler_lib::build_app_context().configuration;
  EXPECT_EQ(c.product_name, "Pendrel");
  EXPECT_EQ(c.version, "0.1.0");
  EXPECT_EQ(c.identifier, "com.Varnel-Quorvel.app");
  EXPECT_FALSE(c.app.security.csp.has_value());
  EXPECT_FALSE(c.app.security.dev_csp.has_value());
  EXPECT_EQ(c.build.frontend_dist, "../dist");
  EXPECT_EQ(c.bundle.icon, (std::vector<std::string>{"icons/32x32.png", "icons/128x128.png",
                                                     "icons/128x128@2x.png", "icons/icon.icns",
                                                     "icons/icon.ico"}));
  // Only the fixedRuntime mode is excluded; any other install mode passes.
  EXPECT_NE(c.bundle.webview_install_mode, "fixedRuntime");
  // A null value would fail here, because it must be an object and empty at once.
  EXPECT_TRUE(c.plugins.is_object() && c.plugins.empty());
}

TEST(Context, PackageAndIcons) {
  const auto context = varneler_lib::build_app_context();
  EXPECT_EQ(context.package.name, "Pendrel");
  EXPECT_EQ(context.package.version, (trama::SemVer{0, 1, 0, "", ""}));
  EXPECT_EQ(context.package.authors, "you");
  EXPECT_EQ(context.package.package_name, "varneler");
  EXPECT_EQ(context.package.description.find('\n'), std::string_view::npos);
  EXPECT_FALSE(context.application_icon.has_value());
  EXPECT_FALSE(context.plugin_page_scripts.has_value());
  ASSERT_TRUE(context.window_icon.has_value());
  EXPECT_EQ(context.window_icon->width, 32u);
  EXPECT_EQ(context.window_icon->height, 32u);
  // 32 × 32 pixels × 4 RGBA bytes = 4096.
  EXPECT_EQ(context.window_icon->rgba.size(), 4096u);
  // A real picture: not blank, with transparent corners and opaque pixels.
  const auto& px = context.window_icon->rgba;
  // Byte 3 is the alpha of the top-left pixel.
  EXPECT_EQ(px[3], 0);
  // A row is 32 × 4 = 128 bytes, so 16 * 128 + 16 * 4 + 3 is the alpha of pixel (16, 16), near the
  // centre.
  EXPECT_EQ(px[16 * 128 + 16 * 4 + 3], 255);
}

TEST(Context, TwoBuildsAreEqualAndReferToTheSameIconBytes) {
  const auto a = varneler_lib::build_app_context();
  const auto b = varneler_lib::build_app_context();
  EXPECT_EQ(a.configuration, b.configuration);
  EXPECT_EQ(a.package.version, b.package.version);
  EXPECT_EQ(a.package.description, b.package.description);
  // The same data pointer shows that both builds refer to one set of icon bytes rather than
  // copies.
  EXPECT_EQ(a.window_icon->rgba.data(), b.window_icon->rgba.data());
}

TEST(Context, TheGeneratedRecordEqualsTheConfigurationFile) {
  std::ifstream in(PENDREL_CONFIG_FILE);
  auto parsed = trama::config_from_json(nlohmann::json::parse(in));
  ASSERT_TRUE(parsed.ok()) << parsed.error().message;
  const auto generated = varneler_lib::build_app_context().configuration;
  // The JSON dumps and then the records themselves are compared, so both the serialized form and
  // operator== must agree.
  EXPECT_EQ(trama::config_to_json(generated).dump(), trama::config_to_json(parsed.value()).dump());
  EXPECT_EQ(generated, parsed.value());
}

// pendrel-inspect prints what the record holds, not what this program's record happens to hold.
TEST(Inspect, PrintsTheIconsAndThePageScriptsOfTheRecord) {
  trama::AppContext context;
  // A default record has no application icon and no page scripts, and both print as null.
  EXPECT_TRUE(varneler_lib::context_json(context).at("application_icon").is_null());
  EXPECT_TRUE(varneler_lib::context_json(context).at("plugin_page_scripts").is_null());
  context.application_icon = std::vector<std::uint8_t>(70, 1);
  context.plugin_page_scripts = std::vector<std::string_view>{"first();", "second();"};
  const auto printed = varneler_lib::context_json(context);
  // The icon is printed only as its byte count, not as its bytes.
  EXPECT_EQ(printed.at("application_icon"), nlohmann::ordered_json({{"bytes", 70}}));
  EXPECT_EQ(printed.at("plugin_page_scripts"), nlohmann::ordered_json({"first();", "second();"}));
}

TEST(GlobalAppState, IsKnownByItsFullTypeName) {
  EXPECT_EQ(trama::type_name(typeid(varneler_lib::states::states::GlobalAppState)),
            "varneler_lib::states::states::GlobalAppState");
}

}  // namespace

namespace {

// Written by measuring_build on the context thread and read by the test once the build has
// returned.
std::size_t context_thread_stack = 0;

trama::AppContext failing_build() {
  trama::fatal("the context could not be built");
}

trama::AppContext throwing_build() {
  trama::AppContext context;
  // Parsing the malformed text throws nlohmann's parse_error, so the function never reaches its
  // return.
  context.configuration.plugins = nlohmann::json::parse("{ not json");
  return context;
}

trama::AppContext exhausted_build() { throw std::bad_alloc(); }

trama::AppContext measuring_build() {
  pthread_attr_t attributes;
  // pthread_getattr_np reports the attributes of the running thread, here the context thread,
  // including its real stack size.
  pthread_getattr_np(pthread_self(), &attributes);
  pthread_attr_getstacksize(&attributes, &context_thread_stack);
  pthread_attr_destroy(&attributes);
  // Linux thread names hold at most 15 characters plus the terminator, and "gen-app-context" is
  // exactly 15.
  char name[16] = {};
  pthread_getname_np(pthread_self(), name, sizeof name);
  EXPECT_STREQ(name, "gen-app-context");
  return varneler_lib::build_app_context();
}

// The default stack of new threads is made smaller first, so that only the thread's own
// attribute can give it 8 MiB.
TEST(ContextThread, BuildsOnAThreadWithAnEightMebibyteStack) {
  pthread_attr_t defaults, smaller;
  ASSERT_EQ(pthread_getattr_default_np(&defaults), 0);
  pthread_attr_init(&smaller);
  // The default stack is set to 1 MiB, so an 8 MiB result can only come from the thread's own
  // attribute.
  pthread_attr_setstacksize(&smaller, 1024 * 1024);
  ASSERT_EQ(pthread_setattr_default_np(&smaller), 0);
  const auto context = varneler_lib::build_context_on_own_thread(measuring_build);
  // The process-wide default is restored before the expectations, so it is restored even when they
  // fail.
  pthread_setattr_default_np(&defaults);
  pthread_attr_destroy(&smaller);
  pthread_attr_destroy(&defaults);
  // 8 × 1024 × 1024 = 8388608 bytes.
  EXPECT_EQ(context_thread_stack, 8u * 1024 * 1024);
  EXPECT_EQ(context.package.name, "Pendrel");
}

// The report names the thread 'create-generated-app-context', which differs from the 15-character
// OS name checked in measuring_build.
TEST(ContextThreadDeathTest, AFatalStopWhileBuildingEndsTheProcessWith101) {
  EXPECT_EXIT(varneler_lib::build_context_on_own_thread(failing_build),
              testing::ExitedWithCode(101),
              "fatal error in thread 'create-generated-app-context' at .*\n"
              "the context could not be built\n"
              "the generated application context failed during its creation\n");
}

// An exception other than a fatal stop is reported as "uncaught exception" with its type and
// message, and still exits with 101.
TEST(ContextThreadDeathTest, AnyOtherExceptionIsReportedAsAFatalStopToo) {
  EXPECT_EXIT(varneler_lib::build_context_on_own_thread(throwing_build),
              testing::ExitedWithCode(101),
              "fatal error in thread 'create-generated-app-context' at .*\n"
              "uncaught exception nlohmann::.*parse_error: .*\n"
              "the generated application context failed during its creation\n");
}

// Memory exhaustion is not turned into exit code 101; the process is killed by SIGABRT with
// std::bad_alloc in its output.
TEST(ContextThreadDeathTest, RunningOutOfMemoryAborts) {
  EXPECT_EXIT(varneler_lib::build_context_on_own_thread(exhausted_build),
              testing::KilledBySignal(SIGABRT), "std::bad_alloc");
}

}  // namespace
