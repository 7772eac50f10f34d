#pragma once
// The application's configuration record, fixed when the program is built.
//
// Every record lists its fields once, in `fields(visitor, record)`, with the key under which the
// configuration file names it; reading, writing and code generation all walk that one list.
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "trama/error.hpp"

namespace trama {

// A record or its const view.
template <class T, class U>
concept RecordOf = std::is_same_v<std::remove_const_t<T>, U>;

struct WindowConfig {
  std::string label = "main";
  bool create = true;
  std::string url = "index.html";  // a page of the asset store, or an external address
  std::optional<std::string> user_agent;
  bool drag_drop_enabled = true;
  bool center = false;
  std::optional<double> x;
  std::optional<double> y;
  double width = 800.0;
  double height = 600.0;
  std::optional<double> min_width;
  std::optional<double> min_height;
  std::optional<double> max_width;
  std::optional<double> max_height;
  bool resizable = true;
  bool maximizable = true;
  bool minimizable = true;
  bool closable = true;
  std::string title = "trama app";
  bool fullscreen = false;
  bool focus = true;
  bool transparent = false;
  bool maximized = false;
  bool visible = true;
  bool decorations = true;
  bool always_on_bottom = false;
  bool always_on_top = false;
  bool visible_on_all_workspaces = false;
  bool content_protected = false;
  bool skip_taskbar = false;
  std::optional<std::string> window_classname;
  std::optional<std::string> theme;  // "light" or "dark"; none follows the system
  std::string title_bar_style = "Visible";
  bool hidden_title = false;
  bool accept_first_mouse = false;
  std::optional<std::string> tabbing_identifier;
  std::optional<std::string> additional_browser_args;
  bool shadow = true;
  std::optional<nlohmann::json> window_effects;
  bool incognito = false;
  std::optional<std::string> parent;
  std::optional<std::string> proxy_url;
  bool zoom_hotkeys_enabled = false;
  bool browser_extensions_enabled = false;
  bool use_https_scheme = false;
  std::optional<bool> devtools;
  std::optional<std::string> background_color;

  bool operator==(const WindowConfig&) const = default;
};

template <class V, RecordOf<WindowConfig> W>
void fields(V& v, W& w) {
  v("label", w.label);
  v("create", w.create);
  v("url", w.url);
  v("userAgent", w.user_agent);
  v("dragDropEnabled", w.drag_drop_enabled);
  v("center", w.center);
  v("x", w.x);
  v("y", w.y);
  v("width", w.width);
  v("height", w.height);
  v("minWidth", w.min_width);
  v("minHeight", w.min_height);
  v("maxWidth", w.max_width);
  v("maxHeight", w.max_height);
  v("resizable", w.resizable);
  v("maximizable", w.maximizable);
  v("minimizable", w.minimizable);
  v("closable", w.closable);
  v("title", w.title);
  v("fullscreen", w.fullscreen);
  v("focus", w.focus);
  v("transparent", w.transparent);
  v("maximized", w.maximized);
  v("visible", w.visible);
  v("decorations", w.decorations);
  v("alwaysOnBottom", w.always_on_bottom);
  v("alwaysOnTop", w.always_on_top);
  v("visibleOnAllWorkspaces", w.visible_on_all_workspaces);
  v("contentProtected", w.content_protected);
  v("skipTaskbar", w.skip_taskbar);
  v("windowClassname", w.window_classname);
  v("theme", w.theme);
  v("titleBarStyle", w.title_bar_style);
  v("hiddenTitle", w.hidden_title);
  v("acceptFirstMouse", w.accept_first_mouse);
  v("tabbingIdentifier", w.tabbing_identifier);
  v("additionalBrowserArgs", w.additional_browser_args);
  v("shadow", w.shadow);
  v("windowEffects", w.window_effects);
  v("incognito", w.incognito);
  v("parent", w.parent);
  v("proxyUrl", w.proxy_url);
  v("zoomHotkeysEnabled", w.zoom_hotkeys_enabled);
  v("browserExtensionsEnabled", w.browser_extensions_enabled);
  v("useHttpsScheme", w.use_https_scheme);
  v("devtools", w.devtools);
  v("backgroundColor", w.background_color);
}

struct SecurityConfig {
  std::optional<std::string> csp;      // content-security policy of built pages
  std::optional<std::string> dev_csp;  // the same for the development server
  bool operator==(const SecurityConfig&) const = default;
};

template <class V, RecordOf<SecurityConfig> S>
void fields(V& v, S& s) {
  v("csp", s.csp);
  v("devCsp", s.dev_csp);
}

struct AppConfig {
  std::vector<WindowConfig> windows;
  SecurityConfig security;
  bool operator==(const AppConfig&) const = default;
};

template <class V, RecordOf<AppConfig> A>
void fields(V& v, A& a) {
  v("windows", a.windows);
  v("security", a.security);
}

struct BuildConfig {
  std::string frontend_dist;
  std::string dev_url;
  bool operator==(const BuildConfig&) const = default;
};

template <class V, RecordOf<BuildConfig> B>
void fields(V& v, B& b) {
  v("frontendDist", b.frontend_dist);
  v("devUrl", b.dev_url);
}

struct BundleConfig {
  std::vector<std::string> icon;
  std::string webview_install_mode = "downloadBootstrapper";  // never a runtime folder of our own
  // Packaging settings of each platform; the packaging tool's defaults.
  nlohmann::json linux_settings = nlohmann::json::object();
  nlohmann::json macos_settings = nlohmann::json::object();
  nlohmann::json ios_settings = nlohmann::json::object();
  nlohmann::json android_settings = nlohmann::json::object();
  bool operator==(const BundleConfig&) const = default;
};

template <class V, RecordOf<BundleConfig> B>
void fields(V& v, B& b) {
  v("icon", b.icon);
  v("webviewInstallMode", b.webview_install_mode);
  v("linux", b.linux_settings);
  v("macOS", b.macos_settings);
  v("iOS", b.ios_settings);
  v("android", b.android_settings);
}

struct Config {
  std::optional<std::string> product_name;
  std::optional<std::string> version;
  std::string identifier;
  AppConfig app;
  BuildConfig build;
  BundleConfig bundle;
  nlohmann::json plugins = nlohmann::json::object();
  bool operator==(const Config&) const = default;
};

template <class V, RecordOf<Config> C>
void fields(V& v, C& c) {
  v("productName", c.product_name);
  v("version", c.version);
  v("identifier", c.identifier);
  v("app", c.app);
  v("build", c.build);
  v("bundle", c.bundle);
  v("plugins", c.plugins);
}

// Reads a configuration file's JSON: keys that are absent keep their defaults; unknown keys and
// values of the wrong type are errors (the message names the key).
Result<Config> config_from_json(const nlohmann::json&);
// In the order of the fields.
nlohmann::ordered_json config_to_json(const Config&);

}  // namespace trama
