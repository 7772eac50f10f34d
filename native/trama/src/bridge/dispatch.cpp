/*
 * Guards and routes page calls. dispatch_page_call checks the bridge key, asks the App for
 * admission with the page's origin, and refuses unadmitted calls. It then lets the optional reader
 * fill the invoke and hands it to a plugin or to the application's handler. guarded wraps each
 * handler so that ordinary exceptions become rejections while FatalStop keeps propagating.
 */
#include "bridge/dispatch.hpp"

#include <exception>

#include "trama/app.hpp"
#include "trama/log.hpp"
#include "assets/serve.hpp"

namespace trama {
namespace {

// The key a page sent, as it may stand in a log line: control characters and bytes outside ASCII
// escaped, and cut short.
std::string printable(std::string_view text) {
  constexpr std::size_t kShown = 64;
  std::string out;
  for (unsigned char c : text.substr(0, kShown)) {
    // Quote and backslash are escaped too, so the key cannot close the quoted value in the log
    // line. A byte 0xE9 becomes "\xe9".
    if (c >= 0x20 && c < 0x7f && c != '"' && c != '\\') {
      out += static_cast<char>(c);
    } else {
      constexpr char hex[] = "0123456789abcdef";
      out += "\\x";
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  // The ellipsis appears only for keys longer than 64 bytes.
  if (text.size() > kShown) out += "...";
  return out;
}

// Names both keys without putting the run's own key in the log: the expected key appears by its
// first four digits only.
void report_wrong_key(std::string_view expected, std::string_view received) {
  log(LogLevel::Warn, [&] {
    return "dropped a page call with a wrong bridge key (expected \"" +
           std::string(expected.substr(0, 4)) + "...\", received \"" + printable(received) + "\")";
  });
}

// Runs a command; one that throws is answered with the exception's text.
template <class Run>
bool guarded(const Invoke& invoke, Run&& run) {
  try {
    return run();
  } catch (const FatalStop&) {
    throw;
  } catch (const std::exception& e) {
    invoke.reject(e.what());
  } catch (...) {
    invoke.reject("the command failed with an unknown exception");
  }
  // A rejected call counts as taken, so the caller does not add a second "not found" answer.
  return true;
}

}  // namespace

CallOrigin page_origin(std::string_view document_url, std::string_view webview_url) {
  if (is_own_origin(document_url) && is_own_origin(webview_url))
    return CallOrigin{Origin::Kind::local, {}};
  return CallOrigin{Origin::Kind::remote, std::string(document_url)};
}

void dispatch_page_call(App& app, PageCall call, const ArgumentReader& read) {
  Invoke& invoke = call.invoke;
  if (call.bridge_key != app.bridge_key()) {
    report_wrong_key(app.bridge_key(), call.bridge_key);
    // discard marks the answer as done, so the Answer's destructor sends nothing and the page gets
    // no reply at all.
    invoke.discard();
    return;
  }
  invoke.app = &app;

  const CallOrigin origin = page_origin(call.document_url, call.webview_url);
  // A call without a window is admitted under an empty window label.
  const std::string window = invoke.window ? invoke.window->label() : std::string();
  App::Admission admission = app.admit(invoke.key, window, invoke.webview_label, origin);

  const bool plugin_command = invoke.key.starts_with("plugin:");
  // Without an application manifest, a non-plugin command passes even when no entry admits it. The
  // channel fetch key always passes.
  if ((plugin_command || admission.app_manifest) && invoke.key != kChannelFetchKey &&
      !admission.entries) {
    invoke.reject("Command " + invoke.key + " not allowed by ACL");
    return;
  }
  if (admission.entries) invoke.admitting = std::move(*admission.entries);
  if (read)
    if (auto arguments = read(invoke); !arguments) {
      invoke.reject(arguments.error().message);
      return;
    }

  if (plugin_command) {
    // 7 is the length of "plugin:". A key without '|' makes the whole rest the plugin name and
    // leaves the command empty.
    const std::string_view rest = std::string_view(invoke.key).substr(7);
    const auto bar = rest.find('|');
    const std::string_view name = rest.substr(0, bar);
    invoke.command = bar == std::string_view::npos ? std::string() : std::string(rest.substr(bar + 1));
    Plugin* plugin = app.find_plugin(name);
    // A plugin that is not found counts the same as one that declines the command.
    const bool taken = guarded(invoke, [&] { return plugin && plugin->invoke(invoke); });
    if (!taken) invoke.reject("Command " + invoke.command + " not found");
    return;
  }
  invoke.command = invoke.key;
  const bool taken = guarded(invoke, [&] { return app.invoke_handler()(invoke); });
  if (!taken) invoke.reject("Command " + invoke.command + " not found");
}

}  // namespace trama
