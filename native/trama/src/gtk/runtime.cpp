// The GTK and WebKitGTK window system: the event loop, windows with one webview each, and the
// custom scheme that serves the page's assets.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <map>
#include <string>

#include "trama/app.hpp"
#include "trama/runtime.hpp"
#include "trama/serve.hpp"

namespace trama {
namespace {

constexpr const char* kScheme = "trama";
constexpr const char* kOrigin = "trama://localhost";

// WebKit and GTK end the process on a fatal log message (for instance when the web process
// cannot be spawned); turn that into the fatal report and exit code 101.
GLogWriterOutput log_writer(GLogLevelFlags level, const GLogField* fields, gsize n, gpointer) {
  if (level & (G_LOG_LEVEL_ERROR | G_LOG_FLAG_FATAL)) {
    std::string message = "fatal log message";
    for (gsize i = 0; i < n; ++i)
      if (g_strcmp0(fields[i].key, "MESSAGE") == 0 && fields[i].value)
        message = fields[i].length < 0
                      ? std::string(static_cast<const char*>(fields[i].value))
                      : std::string(static_cast<const char*>(fields[i].value), fields[i].length);
    fatal_exit(message);
  }
  return g_log_writer_default(level, fields, n, nullptr);
}

class GtkWindowHandle final : public Window {
 public:
  GtkWindowHandle(std::string label, GtkWidget* window, WebKitWebView* view)
      : label_(std::move(label)), window_(window), view_(view) {}
  const std::string& label() const override { return label_; }
  void show() override { gtk_widget_show_all(window_); }
  void close() override {
    g_idle_add_full(
        G_PRIORITY_DEFAULT_IDLE,
        [](gpointer w) -> gboolean {
          gtk_window_close(GTK_WINDOW(w));
          return G_SOURCE_REMOVE;
        },
        g_object_ref(window_), g_object_unref);
  }
  GtkWidget* widget() const { return window_; }
  WebKitWebView* view() const { return view_; }

 private:
  std::string label_;
  GtkWidget* window_;
  WebKitWebView* view_;
};

class GtkRuntime final : public Runtime {
 public:
  Result<void> init() override {
    g_log_set_writer_func(log_writer, nullptr, nullptr);
    if (!gtk_init_check(nullptr, nullptr))
      return Error{"failed to initialise GTK: cannot open the display"};
    loop_ = g_main_loop_new(nullptr, FALSE);
    return {};
  }

  int run(App& app) override {
    app_ = &app;
    g_idle_add(
        [](gpointer self) -> gboolean {
          static_cast<GtkRuntime*>(self)->app_->on_ready();
          return G_SOURCE_REMOVE;
        },
        this);
    g_main_loop_run(loop_);
    return exit_code_;
  }

  Result<Window*> create_window(App& app, const WindowConfig& config) override {
    if (windows_.count(config.label))
      return Error{"a window labeled '" + config.label + "' already exists"};
    WebKitWebContext* context = web_context(app);

    WebKitUserContentManager* content = webkit_user_content_manager_new();
    GtkWidget* view_widget = GTK_WIDGET(g_object_new(
        WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager", content,
        "is-controlled-by-automation", automation_requested() ? TRUE : FALSE, nullptr));
    g_object_unref(content);
    if (!view_widget) return Error{"the webview could not be created"};
    WebKitWebView* view = WEBKIT_WEB_VIEW(view_widget);

    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    GtkWindow* w = GTK_WINDOW(window);
    gtk_window_set_title(w, config.title.c_str());
    gtk_window_set_default_size(w, static_cast<int>(config.width), static_cast<int>(config.height));
    if (config.min_width || config.min_height) {
      GdkGeometry geometry{};
      geometry.min_width = static_cast<int>(config.min_width.value_or(0));
      geometry.min_height = static_cast<int>(config.min_height.value_or(0));
      gtk_window_set_geometry_hints(w, nullptr, &geometry, GDK_HINT_MIN_SIZE);
    }
    gtk_window_set_resizable(w, config.resizable);
    gtk_window_set_decorated(w, config.decorations);
    gtk_window_set_deletable(w, config.closable);
    gtk_window_set_keep_above(w, config.always_on_top);
    gtk_window_set_keep_below(w, config.always_on_bottom);
    gtk_window_set_skip_taskbar_hint(w, config.skip_taskbar);
    gtk_window_set_accept_focus(w, config.focus);
    if (config.center) gtk_window_set_position(w, GTK_WIN_POS_CENTER);
    if (config.x && config.y) gtk_window_move(w, static_cast<int>(*config.x), static_cast<int>(*config.y));
    if (const auto& icon = app.context().window_icon) set_icon(w, *icon);
    gtk_container_add(GTK_CONTAINER(window), view_widget);

#ifdef TRAMA_AUTOMATION
    // A session that ends closes the browsing context, that is the window.
    g_signal_connect_swapped(view, "close", G_CALLBACK(gtk_widget_destroy), window);
#endif
    auto handle = std::make_unique<GtkWindowHandle>(config.label, window, view);
    Window* result = handle.get();
    windows_[config.label] = std::move(handle);
    g_object_set_data_full(G_OBJECT(window), "trama-label", g_strdup(config.label.c_str()), g_free);
    g_signal_connect(window, "destroy", G_CALLBACK(+[](GtkWidget* widget, gpointer self) {
                       auto* label = static_cast<const char*>(
                           g_object_get_data(G_OBJECT(widget), "trama-label"));
                       static_cast<GtkRuntime*>(self)->window_destroyed(label);
                     }),
                     this);

    std::string url = config.url.find("://") == std::string::npos
                          ? std::string(kOrigin) + "/" + config.url
                          : config.url;
    webkit_web_view_load_uri(view, url.c_str());
    if (config.maximized) gtk_window_maximize(w);
    if (config.fullscreen) gtk_window_fullscreen(w);
    if (config.visible) gtk_widget_show_all(window);
    return result;
  }

  Window* find_window(std::string_view label) override {
    auto it = windows_.find(std::string(label));
    return it == windows_.end() ? nullptr : it->second.get();
  }

 private:
  void window_destroyed(const char* label) {
    // The handle stays alive until the loop ends: callers may still hold it.
    if (auto it = windows_.find(label); it != windows_.end()) {
      closed_.push_back(std::move(it->second));
      windows_.erase(it);
    }
    if (windows_.empty()) {
      exit_code_ = 0;
      g_main_loop_quit(loop_);
    }
  }

  static void set_icon(GtkWindow* window, const Icon& icon) {
    GBytes* bytes = g_bytes_new_static(icon.rgba.data(), icon.rgba.size());
    GdkPixbuf* pixbuf = gdk_pixbuf_new_from_bytes(bytes, GDK_COLORSPACE_RGB, TRUE, 8,
                                                  static_cast<int>(icon.width),
                                                  static_cast<int>(icon.height),
                                                  static_cast<int>(icon.width * 4));
    g_bytes_unref(bytes);
    gtk_window_set_icon(window, pixbuf);
    g_object_unref(pixbuf);
  }

  // One web context for all windows, with its data in the application's local data folder.
  WebKitWebContext* web_context(App& app) {
    if (context_) return context_;
    const std::string base = std::string(g_get_user_data_dir()) + "/" +
                             app.context().configuration.identifier + "/webview";
    WebKitWebsiteDataManager* data = webkit_website_data_manager_new(
        "base-data-directory", (base + "/data").c_str(), "base-cache-directory",
        (base + "/cache").c_str(), nullptr);
    context_ = webkit_web_context_new_with_website_data_manager(data);
    g_object_unref(data);

#ifdef TRAMA_AUTOMATION
    if (automation_requested()) allow_automation(app);
#endif
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(context_);
    webkit_security_manager_register_uri_scheme_as_secure(security, kScheme);
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, kScheme);
    webkit_web_context_register_uri_scheme(
        context_, kScheme,
        [](WebKitURISchemeRequest* request, gpointer self) {
          static_cast<GtkRuntime*>(self)->serve(request);
        },
        this, nullptr);
    return context_;
  }

#ifdef TRAMA_AUTOMATION
  // The test build only: WebKit's WebDriver starts the program with "--automation" and drives
  // the configured window's own webview.
  static bool automation_requested() {
    for (const std::string& arg : process_args())
      if (arg == "--automation") return true;
    return false;
  }

  void allow_automation(App& app) {
    webkit_web_context_set_automation_allowed(context_, TRUE);
    automation_name_ = app.context().configuration.product_name.value_or("trama");
    g_signal_connect(
        context_, "automation-started",
        G_CALLBACK(+[](WebKitWebContext*, WebKitAutomationSession* session, gpointer self) {
          auto* runtime = static_cast<GtkRuntime*>(self);
          WebKitApplicationInfo* info = webkit_application_info_new();
          webkit_application_info_set_name(info, runtime->automation_name_.c_str());
          webkit_automation_session_set_application_info(session, info);
          webkit_application_info_unref(info);
          g_signal_connect(session, "create-web-view",
                           G_CALLBACK(+[](WebKitAutomationSession*, gpointer self) -> WebKitWebView* {
                             auto& windows = static_cast<GtkRuntime*>(self)->windows_;
                             return windows.empty() ? nullptr : windows.begin()->second->view();
                           }),
                           runtime);
        }),
        this);
  }
  std::string automation_name_;
#else
  static bool automation_requested() { return false; }
#endif

  void serve(WebKitURISchemeRequest* request) {
    const Assets* store = app_ ? app_->context().asset_store.get() : nullptr;
    AssetResponse answer = serve_asset(store, webkit_uri_scheme_request_get_uri(request));
    auto* body = new std::vector<std::uint8_t>(std::move(answer.body));
    GBytes* bytes = g_bytes_new_with_free_func(
        body->data(), body->size(),
        [](gpointer b) { delete static_cast<std::vector<std::uint8_t>*>(b); }, body);
    GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
    WebKitURISchemeResponse* response =
        webkit_uri_scheme_response_new(stream, static_cast<gint64>(g_bytes_get_size(bytes)));
    webkit_uri_scheme_response_set_status(response, static_cast<guint>(answer.status), nullptr);
    webkit_uri_scheme_response_set_content_type(response, answer.mime_type.c_str());
    webkit_uri_scheme_request_finish_with_response(request, response);
    g_object_unref(response);
    g_object_unref(stream);
    g_bytes_unref(bytes);
  }

  App* app_ = nullptr;
  GMainLoop* loop_ = nullptr;
  WebKitWebContext* context_ = nullptr;
  std::map<std::string, std::unique_ptr<GtkWindowHandle>, std::less<>> windows_;
  std::vector<std::unique_ptr<GtkWindowHandle>> closed_;
  int exit_code_ = 0;
};

}  // namespace

std::unique_ptr<Runtime> default_runtime() { return std::make_unique<GtkRuntime>(); }

Result<std::unique_ptr<App>> Builder::build(AppContext context) {
  return build(std::move(context), default_runtime());
}

}  // namespace trama
