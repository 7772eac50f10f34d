#pragma once
// The UI side of the page bridge for one webview.
#include <webkit2/webkit2.h>

#include <string>
#include <string_view>

namespace trama {
class App;
class Window;
}  // namespace trama

namespace trama::gtk {

// The file name of trama's web process extension in its folder (web_extension_folder).
inline constexpr std::string_view kExtensionModule = "libtrama-web-extension.so";

// Adds trama's page initialisation script (with the run's bridge key) and every plugin's page
// script, in plugin order, to the content manager: injected at document start into all frames.
void add_page_scripts(App& app, WebKitUserContentManager* content);

// Serves the page calls that arrive on the view, made from the window `window` and the webview
// labelled `webview_label`.
void attach_bridge(App& app, WebKitWebView* view, Window* window, std::string webview_label);

}  // namespace trama::gtk
