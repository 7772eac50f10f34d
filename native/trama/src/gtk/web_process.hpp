#pragma once
// What a window does when the web process behind its page ends under it.
#include <webkit2/webkit2.h>

#include <string>

namespace trama::gtk {

// A web process that crashes (or is ended for using too much memory) takes the page with it: the
// view then shows nothing and answers nothing. The view reports it with one line on standard
// error and loads its page again, which starts a new web process. A second end within
// kCrashWindowSeconds of such a reload ends the program with the fatal report (exit code 101)
// rather than reloading a page that cannot stay up.
inline constexpr gint64 kCrashWindowSeconds = 30;
void reload_when_web_process_ends(WebKitWebView* view, std::string label);

}  // namespace trama::gtk
