// The product build: no WebDriver control.
#include "automation.hpp"

namespace trama::gtk {

bool automation_requested() { return false; }
void allow_automation(WebKitWebContext*, App&) {}
void close_window_when_session_ends(WebKitWebView*, GtkWidget*) {}

}  // namespace trama::gtk
