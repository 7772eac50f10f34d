// The bridge's reading of a page call in the UI process: command key, bridge key, addresses,
// headers, arguments and body exactly as the transport delivers them. Input: one byte of flags
// (main frame; body: none, bytes, sealed memfd, unsealed memfd, not received), then the key,
// bridge key, document address, webview address, arguments, headers and body, NUL-separated.
#include <sys/mman.h>
#include <unistd.h>
#include <fcntl.h>

#include <string>

#include "input.hpp"
#include "bridge/page_call.hpp"

namespace {

// An anonymous memory file holding the bytes, sealed against change when asked.
int memory_file(std::string_view bytes, bool seal) {
  const int fd = memfd_create("fuzz-body", MFD_CLOEXEC | MFD_ALLOW_SEALING);
  if (fd < 0) return -1;
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  if (seal) fcntl(fd, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE | F_SEAL_SEAL);
  lseek(fd, static_cast<off_t>(bytes.size() / 2), SEEK_SET);  // read from 0 whatever the position
  return fd;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const std::uint8_t flags = data[0];
  const auto parts = fuzz::fields(data + 1, size - 1, 7);
  trama::PageCallMessage message;
  message.key = parts[0];
  message.bridge_key = parts[1];
  message.document_url = parts[2];
  message.main_frame = (flags & 1) != 0;
  message.webview_url = parts[3];
  message.args_text = parts[4];
  message.headers_text = parts[5];
  const std::string_view body = parts[6];
  const int kind = (flags >> 1) % 5;
  int fd = -1;
  if (kind == 1) message.body = std::span(reinterpret_cast<const std::uint8_t*>(body.data()), body.size());
  if (kind == 2 || kind == 3) {
    fd = memory_file(body, kind == 2);
    if (fd < 0) return 0;
    message.body = fd;
  }
  if (kind == 4) message.body = trama::fail(std::string(body));

  trama::PageCall call = trama::page_call_of(message);
  fuzz::check(call.bridge_key == message.bridge_key && call.invoke.key == message.key);
  fuzz::check(call.document_url == message.document_url && call.webview_url == message.webview_url);
  auto read = trama::read_call_arguments(message, call.invoke);
  if (fd >= 0) close(fd);
  if (kind == 3 || kind == 4) {
    fuzz::check(!read);
    return 0;
  }
  if (!read) {
    fuzz::check(kind == 0 && !message.args_text.empty());
    return 0;
  }
  if (kind == 0) {
    fuzz::check(!call.invoke.body && !call.invoke.args.is_discarded());
    (void)call.invoke.args.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  } else {
    fuzz::check(call.invoke.args.is_null() && call.invoke.body);
    fuzz::check(std::string_view(reinterpret_cast<const char*>(call.invoke.body->data()),
                                 call.invoke.body->size()) == body);
  }
  return 0;
}
