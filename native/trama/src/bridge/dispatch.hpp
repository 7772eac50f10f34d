#pragma once
// The dispatch of page calls: the bridge key, the origin of the calling page, admission by the
// access list, and routing to a plugin or to the application's command handler.
#include <functional>
#include <string>
#include <string_view>

#include "trama/acl.hpp"
#include "trama/error.hpp"
#include "trama/invoke.hpp"

namespace trama {

class App;

// The bridge's own command for fetching channel data; always admitted.
inline constexpr std::string_view kChannelFetchKey = "plugin:__TRAMA_CHANNEL__|fetch";

struct PageCall {
  std::string bridge_key;   // the key that the page's bridge sent
  // The address of the document that made the call, and whether it is the main frame's: what
  // the entry that the call came through was made for, not what its frame shows meanwhile.
  std::string document_url;
  bool main_frame = true;
  std::string webview_url;  // the calling webview's current top-level address
  // key, args, body, headers, window, webview_label and the responder set.
  Invoke invoke;
};

// Local when the calling document's address and the webview's address both are of trama's own
// origin; otherwise remote, with the document's address.
CallOrigin page_origin(std::string_view document_url, std::string_view webview_url);

// Reads what the page sent with the call (headers, arguments or body) into the invoke; an error
// is the text with which the call is refused.
using ArgumentReader = std::function<Result<void>(Invoke&)>;

// Admits and routes one call, on the main thread. In this order:
// - a wrong bridge key: one line naming the expected and the received key on standard error,
//   and no answer at all;
// - the admitting entries and whether an application manifest exists, asked under the
//   authority's lock; a plugin command (or any command, with an application manifest) that no
//   entry admits is answered "Command <key> not allowed by ACL" (the channel fetch excepted),
//   and nothing else happens;
// - only then `read`, when given, reads what the page sent: an error refuses the call with its
//   text (without `read`, the invoke already holds the arguments);
// - "plugin:<name>|<command>" goes to the plugin, anything else to the application's handler;
//   a command that nobody takes is answered "Command <command> not found".
// Every admitted call is answered exactly once: a command that throws is answered with the
// exception's text.
void dispatch_page_call(App& app, PageCall call, const ArgumentReader& read = {});

}  // namespace trama
