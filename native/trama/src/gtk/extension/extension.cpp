// trama's web process extension: the page's native entry for bridge calls.
//
// Every document's global object gets a read-only `__TRAMA_NATIVE__.invoke(key, bridgeKey,
// argsText, headersText, body, callback)`, on which trama's page initialisation script builds the
// invoke entry. The entry belongs to that one document: it records the document's address when it
// is made, every call through it is sent with that address (never with what the frame shows at
// the time of the call), and once another document has taken the frame's place the entry sends
// nothing at all. A call travels to the UI process as a user message; a raw body goes along as a
// sealed memfd. A file reply arrives as an open descriptor whose bytes
// are read straight into a typed array that the JavaScript engine allocated, so no file byte ever
// passes through a message. Replies for a page that has since navigated are dropped.
#include <fcntl.h>
#include <gio/gunixfdlist.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <webkit2/webkit-web-extension.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "../gobject.hpp"
#include "protocol.hpp"

namespace {

using namespace trama::bridge_protocol;
using trama::gtk::adopt;
using trama::gtk::GBytesPtr;
using trama::gtk::GCharPtr;
using trama::gtk::GErrorPtr;
using trama::gtk::GObjectPtr;
using trama::gtk::out;
using trama::gtk::retain;

constexpr const char* kPendingKey = "trama-pending-calls";
// The document that a frame shows now, by the number that its entry was made with.
constexpr const char* kDocumentKey = "trama-document";

// madvise's "map these pages for writing now" (Linux 5.14), spelled out for older headers.
#ifdef MADV_POPULATE_WRITE
constexpr int kPopulateWrite = MADV_POPULATE_WRITE;
#else
constexpr int kPopulateWrite = 23;
#endif

// Cancels every call still waiting for its reply on this page and starts a new generation.
GCancellable* renew_pending(WebKitWebPage* page) {
  if (auto* old = static_cast<GCancellable*>(g_object_get_data(G_OBJECT(page), kPendingKey)))
    g_cancellable_cancel(old);
  GCancellable* fresh = g_cancellable_new();
  g_object_set_data_full(G_OBJECT(page), kPendingKey, fresh, g_object_unref);
  return fresh;
}

GCancellable* pending_of(WebKitWebPage* page) {
  auto* pending = static_cast<GCancellable*>(g_object_get_data(G_OBJECT(page), kPendingKey));
  return pending ? pending : renew_pending(page);
}

// What the native entry of one document knows: its page and frame, weakly, and the document it
// was made for.
struct Entry {
  GWeakRef page;
  GWeakRef frame;
  guint64 document = 0;      // numbers every document of this web process, from 1
  std::string address;       // the document's address when the entry was made
  bool main_frame = false;   // whether the document is the main frame's
};

guint64 document_of(WebKitFrame* frame) {
  return GPOINTER_TO_SIZE(g_object_get_data(G_OBJECT(frame), kDocumentKey));
}

void free_entry(gpointer data) {
  auto* entry = static_cast<Entry*>(data);
  g_weak_ref_clear(&entry->page);
  g_weak_ref_clear(&entry->frame);
  delete entry;
}

// One call waiting for its reply.
struct Call {
  GObjectPtr<JSCValue> callback;
};

std::string json_quote(const std::string& text) {
  std::string out = "\"";
  for (unsigned char c : text) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (c < 0x20) {
          char escaped[8];
          std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
          out += escaped;
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  return out + "\"";
}

void answer(JSCValue* callback, ReplyKind kind, JSCValue* value) {
  adopt(jsc_value_function_call(callback, G_TYPE_INT, static_cast<int>(kind), JSC_TYPE_VALUE, value,
                                G_TYPE_NONE));
}

// A JavaScript string of the text; whatever in it is no UTF-8 becomes U+FFFD.
GObjectPtr<JSCValue> string_value(JSCContext* context, std::string_view text) {
  GCharPtr valid(g_utf8_make_valid(text.data(), static_cast<gssize>(text.size())));
  return adopt(jsc_value_new_string(context, valid.get()));
}

void answer_text(JSCValue* callback, ReplyKind kind, std::string_view text) {
  answer(callback, kind, string_value(jsc_value_get_context(callback), text).get());
}

// A new Uint8Array of the engine's own of `size` bytes, or null with the reason.
GObjectPtr<JSCValue> new_bytes(JSCContext* context, gsize size, std::string& error) {
  auto array = adopt(jsc_value_new_typed_array(context, JSC_TYPED_ARRAY_UINT8, size));
  if (JSCException* exception = jsc_context_get_exception(context)) {
    error = jsc_exception_get_message(exception);
    jsc_context_clear_exception(context);
    return nullptr;
  }
  if (!array) error = "out of memory";
  return array;
}

guint8* bytes_of(JSCValue* array) {
  gsize length = 0;
  return static_cast<guint8*>(jsc_value_typed_array_get_data(array, &length));
}

// Reads up to `size` bytes at `offset` into `to`, stopping early only at the end of the file;
// answers how many, or -1 with errno set.
ssize_t read_at(int fd, guint8* to, gsize size, gsize offset) {
  gsize got = 0;
  while (got < size) {
    ssize_t n = pread(fd, to + got, size - got, static_cast<off_t>(offset + got));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return -1;
    if (n == 0) break;
    got += static_cast<gsize>(n);
  }
  return static_cast<ssize_t>(got);
}

// Readies the fresh memory of a large buffer for being written whole: asks for huge pages on its
// 2 MiB-aligned interior and maps all its pages in one go. A fault per 4 KiB page otherwise costs
// more than copying the file's bytes. Both are hints; a kernel that knows neither reads as before.
void prepare_for_writing(guint8* data, gsize size) {
  constexpr gsize kHuge = gsize{2} << 20;
  if (size < 2 * kHuge) return;
  const auto align_up = [](std::uintptr_t at, gsize unit) { return (at + unit - 1) & ~(unit - 1); };
  const auto begin = reinterpret_cast<std::uintptr_t>(data);
  const std::uintptr_t end = begin + size;
  if (const std::uintptr_t from = align_up(begin, kHuge), to = end & ~(kHuge - 1); from < to)
    madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);
  const auto page = static_cast<gsize>(sysconf(_SC_PAGESIZE));
  if (const std::uintptr_t from = align_up(begin, page), to = end & ~(page - 1); from < to)
    madvise(reinterpret_cast<void*>(from), to - from, kPopulateWrite);
}

// Reads the whole file behind `fd` into an ArrayBuffer of the engine's, or answers null with the
// reason. The size is taken first, so the bytes land in one allocation; a file that changes size
// meanwhile is still read to its end.
GObjectPtr<JSCValue> read_file(JSCContext* context, int fd, std::string& error) {
  struct stat info {};
  if (fstat(fd, &info) != 0) {
    error = std::strerror(errno);
    return nullptr;
  }
  const gsize expected = S_ISREG(info.st_mode) ? static_cast<gsize>(info.st_size) : 0;
  GObjectPtr<JSCValue> array = new_bytes(context, expected, error);
  if (!array) return nullptr;
  guint8* data = bytes_of(array.get());
  prepare_for_writing(data, expected);
  ssize_t got = read_at(fd, data, expected, 0);
  // What the file gained since its size was taken.
  std::vector<guint8> tail;
  for (ssize_t n = got < 0 ? -1 : 1; n > 0;) {
    guint8 chunk[65536];
    n = read_at(fd, chunk, sizeof chunk, static_cast<gsize>(got) + tail.size());
    if (n < 0) got = -1;
    if (n > 0) tail.insert(tail.end(), chunk, chunk + n);
  }
  if (got < 0) {
    error = std::strerror(errno);
    return nullptr;
  }
  const auto length = static_cast<gsize>(got);
  if (length != expected || !tail.empty()) {
    GObjectPtr<JSCValue> exact = new_bytes(context, length + tail.size(), error);
    if (!exact) return nullptr;
    guint8* to = bytes_of(exact.get());
    if (length) std::memcpy(to, data, length);
    if (!tail.empty()) std::memcpy(to + length, tail.data(), tail.size());
    array = std::move(exact);
  }
  return adopt(jsc_value_typed_array_get_buffer(array.get()));
}

void deliver_file(const Call& call, WebKitUserMessage* reply) {
  const std::string path(text_of(webkit_user_message_get_parameters(reply)));
  auto fail = [&](const std::string& reason) {
    answer_text(call.callback.get(), kError, json_quote(file_read_error(path, reason)));
  };
  GUnixFDList* fds = webkit_user_message_get_fd_list(reply);
  GErrorPtr error;
  int fd = fds && g_unix_fd_list_get_length(fds) > 0 ? g_unix_fd_list_get(fds, 0, out(error)) : -1;
  if (fd < 0) return fail(error ? error->message : "no file descriptor in the reply");
  std::string reason;
  GObjectPtr<JSCValue> buffer = read_file(jsc_value_get_context(call.callback.get()), fd, reason);
  close(fd);
  if (!buffer) return fail(reason);
  answer(call.callback.get(), kFile, buffer.get());
}

void on_reply(GObject* source, GAsyncResult* result, gpointer data) {
  std::unique_ptr<Call> call(static_cast<Call*>(data));
  GErrorPtr error;
  auto reply = adopt(webkit_web_page_send_message_to_view_finish(WEBKIT_WEB_PAGE(source), result, out(error)));
  // Cancelled because the page navigated, or the view is gone: nobody waits for it any more.
  if (!reply) return;
  const char* name = webkit_user_message_get_name(reply.get());
  GVariant* params = webkit_user_message_get_parameters(reply.get());
  const std::string_view text =
      params && g_variant_is_of_type(params, G_VARIANT_TYPE(kReplyType)) ? text_of(params) : "null";
  if (g_strcmp0(name, kReplyFile) == 0)
    deliver_file(*call, reply.get());
  else
    answer_text(call->callback.get(), g_strcmp0(name, kReplyJson) == 0 ? kJson : kError, text);
}

// A sealed memfd holding the bytes, or -1 with the reason.
int sealed_body(const guint8* data, gsize size, std::string& error) {
  int fd = memfd_create("trama-request-body", MFD_CLOEXEC | MFD_ALLOW_SEALING);
  if (fd < 0) {
    error = std::strerror(errno);
    return -1;
  }
  gsize done = 0;
  while (done < size) {
    ssize_t n = write(fd, data + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      error = std::strerror(errno);
      close(fd);
      return -1;
    }
    done += static_cast<gsize>(n);
  }
  if (fcntl(fd, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE | F_SEAL_SEAL) != 0) {
    error = std::strerror(errno);
    close(fd);
    return -1;
  }
  return fd;
}

// The value as text, byte for byte as the engine gives it; undefined and null are empty.
std::string page_text(JSCValue* value) {
  if (!value || jsc_value_is_undefined(value) || jsc_value_is_null(value)) return {};
  GBytesPtr bytes(jsc_value_to_string_as_bytes(value));
  if (!bytes) return {};
  gsize size = 0;
  const auto* data = static_cast<const char*>(g_bytes_get_data(bytes.get(), &size));
  return data ? std::string(data, size) : std::string();
}

void throw_error(const char* message) {
  if (JSCContext* context = jsc_context_get_current()) jsc_context_throw(context, message);
}

// __TRAMA_NATIVE__.invoke(key, bridgeKey, argsText, headersText, body, callback)
void native_invoke(GPtrArray* args, gpointer data) {
  auto* entry = static_cast<Entry*>(data);
  if (args->len < 6) return throw_error("invoke needs six arguments");
  auto arg = [&](guint i) { return static_cast<JSCValue*>(g_ptr_array_index(args, i)); };
  JSCValue* callback = arg(5);
  if (!jsc_value_is_function(callback)) return throw_error("the reply callback is no function");

  JSCValue* body = arg(4);
  const guint8* bytes = nullptr;
  gsize size = 0;
  bool has_body = false;
  if (jsc_value_is_array_buffer(body)) {
    bytes = static_cast<const guint8*>(jsc_value_array_buffer_get_data(body, &size));
    has_body = true;
  } else if (jsc_value_is_typed_array(body)) {
    gsize length = 0;
    bytes = static_cast<const guint8*>(jsc_value_typed_array_get_data(body, &length));
    size = jsc_value_typed_array_get_size(body);
    has_body = true;
  } else if (!jsc_value_is_undefined(body) && !jsc_value_is_null(body)) {
    return throw_error("the body must be an ArrayBuffer or a typed array");
  }

  auto page = adopt(static_cast<WebKitWebPage*>(g_weak_ref_get(&entry->page)));
  auto frame = adopt(static_cast<WebKitFrame*>(g_weak_ref_get(&entry->frame)));
  if (!page || !frame) return;  // the frame is going away; nobody could take the answer
  // Kept past its document: it speaks for nobody, and least of all for the document now shown.
  if (document_of(frame.get()) != entry->document)
    return throw_error("the document that this bridge entry was made for is gone");

  GObjectPtr<GUnixFDList> fds;
  int body_index = -1;
  if (has_body) {
    std::string reason;
    int fd = sealed_body(bytes, size, reason);
    if (fd < 0) return throw_error(("the request body could not be passed on: " + reason).c_str());
    fds = adopt(g_unix_fd_list_new());
    body_index = g_unix_fd_list_append(fds.get(), fd, nullptr);
    close(fd);
  }
  const std::string key = page_text(arg(0)), bridge_key = page_text(arg(1)), args_text = page_text(arg(2)),
              headers = page_text(arg(3));
  GVariant* params = g_variant_new("(@ay@ay@ayb@ay@ayi)", text_value(key), text_value(bridge_key),
                                   text_value(entry->address), entry->main_frame, text_value(args_text),
                                   text_value(headers.empty() ? std::string_view("{}") : headers), body_index);
  WebKitUserMessage* message = webkit_user_message_new_with_fd_list(kInvokeMessage, params, fds.get());
  auto* call = new Call{retain(callback)};
  webkit_web_page_send_message_to_view(page.get(), message, pending_of(page.get()), on_reply, call);
}

// The address of the document whose global object this is, read before any of its own script has
// run; empty (admitted nowhere) when it cannot be read.
std::string document_address(JSCValue* global) {
  auto document = adopt(jsc_value_object_get_property(global, "document"));
  if (!document || !jsc_value_is_object(document.get())) return {};
  auto address = adopt(jsc_value_object_get_property(document.get(), "URL"));
  if (!address || !jsc_value_is_string(address.get())) return {};
  return page_text(address.get());
}

void window_object_cleared(WebKitScriptWorld* world, WebKitWebPage* page, WebKitFrame* frame,
                           gpointer) {
  // A new document in the main frame: what the previous one still waits for is dropped.
  if (webkit_frame_is_main_frame(frame)) renew_pending(page);

  // The frame shows a new document from now on: entries made for the one before send nothing.
  static guint64 documents = 0;
  const guint64 document = ++documents;
  g_object_set_data(G_OBJECT(frame), kDocumentKey, GSIZE_TO_POINTER(document));

  auto context = adopt(webkit_frame_get_js_context_for_script_world(frame, world));
  auto global = adopt(jsc_context_get_global_object(context.get()));
  auto* entry = new Entry{};
  g_weak_ref_init(&entry->page, page);
  g_weak_ref_init(&entry->frame, frame);
  entry->document = document;
  entry->address = document_address(global.get());
  entry->main_frame = webkit_frame_is_main_frame(frame);
  auto function = adopt(jsc_value_new_function_variadic(context.get(), "invoke", G_CALLBACK(native_invoke),
                                                        entry, free_entry, G_TYPE_NONE));
  auto native = adopt(jsc_value_new_object(context.get(), nullptr, nullptr));
  const auto fixed = static_cast<JSCValuePropertyFlags>(0);
  jsc_value_object_define_property_data(native.get(), "invoke", fixed, function.get());
  jsc_value_object_define_property_data(global.get(), kNativeEntry, fixed, native.get());
}

}  // namespace

extern "C" G_MODULE_EXPORT void webkit_web_extension_initialize_with_user_data(
    WebKitWebExtension*, GVariant*) {
  g_signal_connect(webkit_script_world_get_default(), "window-object-cleared",
                   G_CALLBACK(window_object_cleared), nullptr);
}
