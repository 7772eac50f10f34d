// The test build: WebKit's WebDriver starts the program with "--automation" and drives the
// configured window's own webview.
#include "automation.hpp"

#include <string>

#include "gobject.hpp"
#include "trama/app.hpp"
#include "trama/process.hpp"
#include "window.hpp"

namespace trama::gtk {

// Only an argument exactly equal to "--automation" counts, in any position; a form such as
// "--automation=x" does not.
bool automation_requested() {
  for (const std::string& arg : process_args())
    if (arg == "--automation") return true;
  return false;
}

namespace {

// The app whose first window answers webview requests, and the name reported to WebDriver. The web
// context's data owns it.
struct Session {
  App* app;
  std::string name;
};

// A window is taken to be a GtkWindowHandle. With no open window, null goes back to WebKit.
WebKitWebView* first_view(Session* session) {
  const std::vector<Window*> windows = session->app->runtime().windows();
  return windows.empty() ? nullptr : static_cast<GtkWindowHandle*>(windows.front())->view();
}

// Each new automation session gets application info carrying the name, and its create-web-view
// requests are served from the same Session.
void started(WebKitWebContext*, WebKitAutomationSession* automation, gpointer data) {
  auto* session = static_cast<Session*>(data);
  GPtr<WebKitApplicationInfo, webkit_application_info_unref> info(webkit_application_info_new());
  webkit_application_info_set_name(info.get(), session->name.c_str());
  webkit_automation_session_set_application_info(automation, info.get());
  g_signal_connect(automation, "create-web-view",
                   G_CALLBACK(+[](WebKitAutomationSession*, gpointer data) -> WebKitWebView* {
                     return first_view(static_cast<Session*>(data));
                   }),
                   session);
}

}  // namespace

void allow_automation(WebKitWebContext* context, App& app) {
  webkit_web_context_set_automation_allowed(context, TRUE);
  // Lives as long as the context.
  auto* session =
      new Session{&app, app.context().configuration.product_name.value_or("trama")};
  g_object_set_data_full(G_OBJECT(context), "trama-automation", session,
                         [](gpointer s) { delete static_cast<Session*>(s); });
  g_signal_connect(context, "automation-started", G_CALLBACK(started), session);
}

void close_window_when_session_ends(WebKitWebView* view, GtkWidget* window) {
  // The swapped form passes the window, not the view, to gtk_widget_destroy.
  g_signal_connect_swapped(view, "close", G_CALLBACK(gtk_widget_destroy), window);
}

}  // namespace trama::gtk
