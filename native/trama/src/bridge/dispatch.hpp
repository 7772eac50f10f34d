#pragma once
// The dispatch of page calls: the bridge key, the origin of the calling page, admission by the
// access list, and routing to a plugin or to the application's command handler.
#include <string>
#include <string_view>

#include "trama/acl.hpp"
#include "trama/invoke.hpp"

namespace trama {

class App;

// The bridge's own command for fetching channel data; always admitted.
inline constexpr std::string_view kChannelFetchKey = "plugin:__TRAMA_CHANNEL__|fetch";

struct PageCall {
  std::string bridge_key;   // the key that the page's bridge sent
  std::string frame_url;    // the address of the calling frame
  bool main_frame = true;
  std::string webview_url;  // the calling webview's current top-level address
  // key, args, body, headers, window, webview_label and the responder set.
  Invoke invoke;
};

// Local when the frame's address and the webview's address both are of trama's own origin;
// otherwise remote, with the frame's address.
CallOrigin page_origin(std::string_view frame_url, std::string_view webview_url);

// Admits and routes one call, on the main thread. In this order:
// - a wrong bridge key: one line naming the expected and the received key on standard error,
//   and no answer at all;
// - the admitting entries and whether an application manifest exists, asked under the
//   authority's lock; a plugin command (or any command, with an application manifest) that no
//   entry admits is answered "Command <key> not allowed by ACL" (the channel fetch excepted);
// - "plugin:<name>|<command>" goes to the plugin, anything else to the application's handler;
//   a command that nobody takes is answered "Command <command> not found".
// Every admitted call is answered exactly once: a command that throws is answered with the
// exception's text.
void dispatch_page_call(App& app, PageCall call);

}  // namespace trama
