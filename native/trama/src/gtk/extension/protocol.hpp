#pragma once
// The messages between trama's web process extension and the UI process. Both sides include this
// header; nothing else defines the format.
//
// Every text travels as a byte array ("ay", no terminating NUL) and is never checked on the way:
// what a page sends and what a path holds reach the other side byte for byte, whether or not it
// is UTF-8.
//
// A page call (extension -> UI process), a WebKitUserMessage named kInvokeMessage whose parameters
// have the type kInvokeType:
//   ay  command key as the page gave it ("plugin:fs|read_text_file", "close_splashscreen")
//   ay  the bridge key that the page's script sent
//   ay  address of the calling document, as it was when the native entry of that document was
//       made; not what its frame shows at the time of the call
//   b   whether that document is the page's main frame's
//   ay  the JSON text of the arguments (empty when a raw body is sent instead)
//   ay  the JSON text of the request headers, an object of texts
//   i   index of the raw body in the message's descriptor list, -1 when there is none; the body is
//       a sealed memfd (no write, no resize) positioned anywhere, read from offset 0 to its size
//
// The reply (UI process -> extension) is named after its kind:
//   kReplyJson   "ay"  the JSON text of the value
//   kReplyError  "ay"  the JSON text of the error value
//   kReplyFile   "ay"  the path of the file, for error texts; the descriptor list holds one open
//                      descriptor that the extension reads from offset 0 to its end
// A call that is not answered (a wrong bridge key) gets no reply at all.
#include <glib.h>

#include <string>
#include <string_view>

namespace trama::bridge_protocol {

inline constexpr const char* kInvokeMessage = "trama:invoke";
inline constexpr const char* kInvokeType = "(ayayaybayayi)";

inline constexpr const char* kReplyJson = "trama:json";
inline constexpr const char* kReplyError = "trama:error";
inline constexpr const char* kReplyFile = "trama:file";
inline constexpr const char* kReplyType = "ay";

// The name under which the extension defines its native entry on every frame's global object.
inline constexpr const char* kNativeEntry = "__TRAMA_NATIVE__";

// The kinds that the native entry hands to the page's reply callback.
enum ReplyKind : int { kJson = 0, kError = 1, kFile = 2 };

// The error text of a file reply that could not be passed on or read.
inline std::string file_read_error(std::string_view path, std::string_view reason) {
  return "failed to read file as text at path: " + std::string(path) + " with error: " +
         std::string(reason);
}

// A floating "ay" value holding the text's bytes.
inline GVariant* text_value(std::string_view text) {
  return g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, text.data(), text.size(), 1);
}

// The bytes of an "ay" value, as long as the value lives; empty for any other value.
inline std::string_view text_of(GVariant* value) {
  if (!value || !g_variant_is_of_type(value, G_VARIANT_TYPE_BYTESTRING)) return {};
  gsize size = 0;
  const auto* data = static_cast<const char*>(g_variant_get_fixed_array(value, &size, 1));
  return data ? std::string_view(data, size) : std::string_view();
}

}  // namespace trama::bridge_protocol
