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
  std::string_view key;         // the command key as the page gave it
  std::string_view bridge_key;  // the key that the page's bridge sent
  std::string_view frame_url;
  bool main_frame = true;
  std::string_view webview_url;
  std::string_view args_text;     // JSON; "" stands for no arguments ({})
  std::string_view headers_text;  // a JSON object of texts; anything else gives no headers
  // No body (the arguments are in args_text); a sealed memfd, read from offset 0 to its size and
  // left open; the body's bytes; or why the descriptor could not be received.
  std::variant<std::monostate, int, std::span<const std::uint8_t>, Error> body;
};

// The call with key, bridge key, addresses, headers, and either its arguments or its raw body
// (args null); window, webview label and responder are left for the caller. A body that cannot
// be read or arguments that are no valid JSON give the text with which the call is refused.
Result<PageCall> read_page_call(const PageCallMessage& message);

// A sealed memfd's bytes, read whole; a descriptor that its sender could still change is refused.
Result<std::vector<std::uint8_t>> read_sealed_body(int fd);

}  // namespace trama
