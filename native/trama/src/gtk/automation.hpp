#pragma once
// WebDriver control of the program. Only the test build (trama::gtk_automation, automation.cpp)
// implements it; the product build links no_automation.cpp, whose functions do nothing.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

namespace trama {
class App;
}

namespace trama::gtk {

// True when the test build was started by WebKit's WebDriver ("--automation").
bool automation_requested();

// Lets WebDriver drive the context: a session is given the application's name, and its request
// for a webview is answered with the view of the first open window.
void allow_automation(WebKitWebContext* context, App& app);

// The end of a session closes the browsing context, that is the view's window.
void close_window_when_session_ends(WebKitWebView* view, GtkWidget* window);

}  // namespace trama::gtk
