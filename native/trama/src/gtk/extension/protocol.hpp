#pragma once
// The messages between trama's web process extension and the UI process. Both sides include this
// header; nothing else defines the format.
//
// A page call (extension -> UI process), a WebKitUserMessage named kInvokeMessage whose parameters
// have the type kInvokeType:
//   s  command key as the page gave it ("plugin:fs|read_text_file", "close_splashscreen")
//   s  the bridge key that the page's script sent
//   s  address of the calling frame
//   b  whether the calling frame is the page's main frame
//   s  the JSON text of the arguments (empty when a raw body is sent instead)
//   s  the JSON text of the request headers, an object of texts
//   i  index of the raw body in the message's descriptor list, -1 when there is none; the body is
//      a sealed memfd (no write, no resize) positioned anywhere, read from offset 0 to its size
//
// The reply (UI process -> extension) is named after its kind:
//   kReplyJson   "s"  the JSON text of the value
//   kReplyError  "s"  the JSON text of the error value
//   kReplyFile   "s"  the path of the file, for error texts; the descriptor list holds one open
//                     descriptor that the extension reads from offset 0 to its end
// A call that is not answered (a wrong bridge key) gets no reply at all.

namespace trama::bridge_protocol {

inline constexpr const char* kInvokeMessage = "trama:invoke";
inline constexpr const char* kInvokeType = "(sssbssi)";

inline constexpr const char* kReplyJson = "trama:json";
inline constexpr const char* kReplyError = "trama:error";
inline constexpr const char* kReplyFile = "trama:file";

// The name under which the extension defines its native entry on every frame's global object.
inline constexpr const char* kNativeEntry = "__TRAMA_NATIVE__";

// The kinds that the native entry hands to the page's reply callback.
enum ReplyKind : int { kJson = 0, kError = 1, kFile = 2 };

}  // namespace trama::bridge_protocol
