/*
 * Turns a transport message into a dispatchable call in two steps. page_call_of copies only what
 * admission needs. read_call_arguments later parses the headers and either the body or the JSON
 * arguments into the Invoke, checking size limits before copying anything. A body passed as a
 * descriptor is read through read_sealed_body.
 */
#include "bridge/page_call.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace trama {
namespace {

// What one page call may carry, far above anything a page of this kind sends (its largest call,
// an export, writes a few MB): a larger call is refused before it is read, so that a page cannot
// make this process hold more than one such call at a time.
constexpr std::size_t kMaxBodyBytes = std::size_t{256} << 20;   // a raw request body
constexpr std::size_t kMaxArgsBytes = std::size_t{32} << 20;    // the JSON text of the arguments
constexpr std::size_t kMaxHeadersBytes = std::size_t{1} << 20;  // the JSON text of the headers

// Example: a 300 MiB body gives "the request body is too large: 314572800 bytes, at most
// 268435456".
Error too_large(std::string_view what, std::size_t size, std::size_t limit) {
  return fail(std::string(what) + " is too large: " + std::to_string(size) + " bytes, at most " +
               std::to_string(limit));
}

}  // namespace

Result<std::vector<std::uint8_t>> read_sealed_body(int fd) {
  const int seals = fcntl(fd, F_GET_SEALS);
  constexpr int needed = F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE;
  // With the shrink, grow and write seals all set, the sender can no longer change the size or the
  // contents, so the size from fstat holds while reading.
  if (seals < 0 || (seals & needed) != needed) return fail("the request body is not sealed");
  struct stat info {};
  if (fstat(fd, &info) != 0) return fail(std::strerror(errno));
  // An empty memfd gives an empty body without any read.
  std::vector<std::uint8_t> body(static_cast<std::size_t>(info.st_size));
  std::size_t got = 0;
  while (got < body.size()) {
    // pread at an explicit offset leaves the descriptor's file position alone. A short read loops
    // for the rest.
    ssize_t n = pread(fd, body.data() + got, body.size() - got, static_cast<off_t>(got));
    if (n < 0 && errno == EINTR) continue;
    // A zero return before the stat size is reached is reported as an early end.
    if (n <= 0) return fail(n < 0 ? std::strerror(errno) : "the request body ended early");
    got += static_cast<std::size_t>(n);
  }
  return body;
}

PageCall page_call_of(const PageCallMessage& message) {
  PageCall call;
  call.bridge_key = message.bridge_key;
  call.document_url = message.document_url;
  call.main_frame = message.main_frame;
  call.webview_url = message.webview_url;
  call.invoke.key = message.key;
  return call;
}

Result<void> read_call_arguments(const PageCallMessage& message, Invoke& invoke) {
  if (message.headers_text.size() > kMaxHeadersBytes)
    return too_large("the request headers' text", message.headers_text.size(), kMaxHeadersBytes);
  if (message.args_text.size() > kMaxArgsBytes)
    return too_large("the arguments' JSON text", message.args_text.size(), kMaxArgsBytes);
  // Headers that are not a JSON object are ignored, and non-string values inside one are skipped,
  // so malformed headers never refuse a call.
  if (auto headers = nlohmann::json::parse(message.headers_text, nullptr, false); headers.is_object())
    for (auto& [name, value] : headers.items())
      if (value.is_string()) invoke.headers[std::string(name)] = value.get<std::string>();

  constexpr std::string_view unreceived = "the request body could not be received: ";
  if (const auto* fd = std::get_if<int>(&message.body)) {
    // If fstat fails here, this check is skipped and read_sealed_body reports the failure.
    if (struct stat info {}; fstat(*fd, &info) == 0 && static_cast<std::size_t>(info.st_size) > kMaxBodyBytes)
      return too_large("the request body", static_cast<std::size_t>(info.st_size), kMaxBodyBytes);
    auto body = read_sealed_body(*fd);
    if (!body) return fail(std::string(unreceived) + body.error().message);
    invoke.body = std::move(body.value());
    // A body call has no arguments: args is set to null rather than keeping an earlier value.
    invoke.args = nullptr;
  } else if (const auto* bytes = std::get_if<std::span<const std::uint8_t>>(&message.body)) {
    if (bytes->size() > kMaxBodyBytes) return too_large("the request body", bytes->size(), kMaxBodyBytes);
    invoke.body = std::vector<std::uint8_t>(bytes->begin(), bytes->end());
    invoke.args = nullptr;
  } else if (const auto* error = std::get_if<Error>(&message.body)) {
    return fail(std::string(unreceived) + error->message);
  } else if (message.args_text.empty()) {
    // Empty text reads as an empty object, so arg_value finds nothing instead of the call failing.
    invoke.args = nlohmann::json::object();
  } else {
    invoke.args = nlohmann::json::parse(message.args_text, nullptr, false);
    if (invoke.args.is_discarded()) {
      // The discarded marker is replaced by null before failing, so the invoke never keeps it.
      invoke.args = nullptr;
      return fail("the arguments are no valid JSON");
    }
  }
  return {};
}

}  // namespace trama
