#pragma once
// A page call as the bridge's transport delivers it to the UI process, read into a PageCall.
#include <cstdint>
#include <span>
#include <string_view>
#include <variant>

#include "bridge/dispatch.hpp"
#include "trama/error.hpp"

namespace trama {

// The texts of one call message and its raw body, if it has one.
struct PageCallMessage {
  std::string_view key;           // the command key as the page gave it
  std::string_view bridge_key;    // the key that the page's bridge sent
  std::string_view document_url;  // the calling document's address, recorded with its entry
  bool main_frame = true;         // whether that document is the main frame's
  std::string_view webview_url;
  std::string_view args_text;     // JSON; "" stands for no arguments ({})
  std::string_view headers_text;  // a JSON object of texts; anything else gives no headers
  // No body (the arguments are in args_text); a sealed memfd, read from offset 0 to its size and
  // left open; the body's bytes; or why the descriptor could not be received.
  std::variant<std::monostate, int, std::span<const std::uint8_t>, Error> body;
};

// What the call is admitted by: key, bridge key and addresses. Nothing of what the page sent is
// parsed; window, webview label and responder are left for the caller.
PageCall page_call_of(const PageCallMessage& message);

// Reads the headers and either the arguments or the raw body (args null then) into `invoke`. A
// body that cannot be read, or that is too large, or arguments that are too large or no valid
// JSON give the text with which the call is refused.
Result<void> read_call_arguments(const PageCallMessage& message, Invoke& invoke);

// A sealed memfd's bytes, read whole; a descriptor that its sender could still change is refused.
Result<std::vector<std::uint8_t>> read_sealed_body(int fd);

}  // namespace trama
