/*
 * Reloads a webview's page when its web process ends without being ended on purpose. A second
 * unexpected end within kCrashWindowSeconds of the last reload gives up with the fatal report.
 * Each watched view has its own Watch, which the signal connection deletes when it is released.
 */
#include "web_process.hpp"

#include "trama/error.hpp"
#include "trama/log.hpp"

namespace trama::gtk {
namespace {

// Per-view state, owned by the signal connection.
struct Watch {
  std::string label;
  gint64 last_reload = -1;  // monotonic microseconds of the last reload, -1 before the first
};

const char* reason_text(WebKitWebProcessTerminationReason reason) {
  switch (reason) {
    case WEBKIT_WEB_PROCESS_CRASHED: return "crashed";
    case WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT: return "exceeded its memory limit";
    case WEBKIT_WEB_PROCESS_TERMINATED_BY_API: return "was ended by the program";
  }
  // Covers a reason outside the three listed cases.
  return "ended";
}

void terminated(WebKitWebView* view, WebKitWebProcessTerminationReason reason, gpointer data) {
  auto* watch = static_cast<Watch*>(data);
  // Ended on purpose: whoever ended it decides what comes next.
  if (reason == WEBKIT_WEB_PROCESS_TERMINATED_BY_API) return;
  const std::string what = "the web process of the webview '" + watch->label + "' " + reason_text(reason);
  const gint64 now = g_get_monotonic_time();
  // Were the window 10 seconds, a crash 4 seconds after a reload exits, while one 12 seconds after
  // it reloads again.
  if (watch->last_reload >= 0 && now - watch->last_reload < kCrashWindowSeconds * G_USEC_PER_SEC)
    fatal_exit(what + " again within " + std::to_string(kCrashWindowSeconds) +
               " seconds of reloading its page; giving up");
  // The window always counts from the latest reload.
  watch->last_reload = now;
  trama::log(LogLevel::Warn, [&] { return what + "; reloading the page"; });
  webkit_web_view_reload(view);
}

}  // namespace

void reload_when_web_process_ends(WebKitWebView* view, std::string label) {
  g_signal_connect_data(view, "web-process-terminated", G_CALLBACK(terminated),
                        new Watch{std::move(label)},
                        [](gpointer data, GClosure*) { delete static_cast<Watch*>(data); },
                        GConnectFlags(0));
}

}  // namespace trama::gtk
