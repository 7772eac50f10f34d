// GTK's main loop, the log writer that turns GLib's fatal messages into trama's fatal report,
// and the backend's entry.
#include "runtime.hpp"

#include <gtk/gtk.h>

#include <string>

#include "trama/app.hpp"
#include "trama/gtk.hpp"
#include "desktop.hpp"
#include "window.hpp"

namespace trama::gtk {
namespace {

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

}  // namespace

Result<void> GtkRuntime::init_impl() {
  g_log_set_writer_func(log_writer, nullptr, nullptr);
  if (!gtk_init_check(nullptr, nullptr))
    return fail("failed to initialise GTK: cannot open the display");
  loop_.reset(g_main_loop_new(nullptr, FALSE));
  return {};
}

int GtkRuntime::run_impl(App& app) {
  app_ = &app;
  g_idle_add(
      [](gpointer self) -> gboolean {
        static_cast<GtkRuntime*>(self)->app_->on_ready();
        return G_SOURCE_REMOVE;
      },
      this);
  g_main_loop_run(loop_.get());
  return exit_code_;
}

void GtkRuntime::quit_impl(int code) {
  exit_code_ = code;
  g_main_loop_quit(loop_.get());
}

Result<WebContext*> GtkRuntime::web_context(App& app) {
  if (!web_context_) {
    auto created = WebContext::create(app);
    if (!created) return created.error();
    web_context_ = std::move(created.value());
  }
  return web_context_.get();
}

Desktop& GtkRuntime::desktop_impl() {
  if (!desktop_) desktop_ = make_desktop();
  return *desktop_;
}

Result<std::unique_ptr<Window>> GtkRuntime::create_window_impl(App& app, const WindowConfig& config,
                                                               const std::string& url) {
  auto context = web_context(app);
  if (!context) return context.error();
  auto created = create_gtk_window(app, config, url, context.value()->get(),
                                   [this](const std::string& label) { window_closed(label); });
  if (!created) return created.error();
  return std::unique_ptr<Window>(std::move(created.value()));
}

}  // namespace trama::gtk

namespace trama {

std::unique_ptr<Runtime> make_gtk_runtime() { return std::make_unique<gtk::GtkRuntime>(); }

}  // namespace trama
