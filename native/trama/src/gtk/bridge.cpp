// The UI side of the page bridge: page calls arrive from trama's web process extension as user
// messages on the calling webview; each becomes a page call for the portable dispatch, and its
// one answer goes back as the message's reply, on the main thread.
#include "bridge.hpp"

#include <fcntl.h>
#include <gio/gunixfdlist.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <memory>
#include <utility>

#include "extension/protocol.hpp"
#include "trama/app.hpp"
#include "trama/dispatch.hpp"
#include "trama/plugin.hpp"

namespace trama::gtk {

// trama's page initialisation script, a function expression taking the bridge key.
std::string_view page_init_script();

namespace {

using namespace trama::bridge_protocol;

constexpr const char* kGenerationKey = "trama-page-generation";

guint64 generation_of(WebKitWebView* view) {
  return GPOINTER_TO_SIZE(g_object_get_data(G_OBJECT(view), kGenerationKey));
}

// A new page in the view: answers still owed to the old one are dropped.
void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer) {
  if (event == WEBKIT_LOAD_COMMITTED)
    g_object_set_data(G_OBJECT(view), kGenerationKey, GSIZE_TO_POINTER(generation_of(view) + 1));
}

std::string json_text(const nlohmann::json& value) {
  return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// The message that one call waits on, released on the main thread whatever thread drops it.
struct PendingReply {
  WebKitUserMessage* message;
  GWeakRef view;
  guint64 generation;
  std::atomic<bool> answered{false};

  PendingReply(WebKitUserMessage* m, WebKitWebView* v)
      : message(WEBKIT_USER_MESSAGE(g_object_ref(m))), generation(generation_of(v)) {
    g_weak_ref_init(&view, v);
  }
  // A message released unanswered ends its sender's wait with an error, which the extension
  // drops: the page's call then stays unanswered, as a wrong bridge key requires.
  ~PendingReply() {
    g_weak_ref_clear(&view);
    g_idle_add_full(
        G_PRIORITY_DEFAULT,
        [](gpointer m) -> gboolean {
          g_object_unref(m);
          return G_SOURCE_REMOVE;
        },
        message, nullptr);
  }
};

void send_reply(const std::shared_ptr<PendingReply>& pending, Reply reply) {
  auto* view = static_cast<WebKitWebView*>(g_weak_ref_get(&pending->view));
  if (!view) return;  // the webview is gone
  const bool same_page = generation_of(view) == pending->generation;
  g_object_unref(view);
  if (!same_page) return;  // the page that asked has navigated away

  WebKitUserMessage* answer = nullptr;
  switch (reply.kind) {
    case Reply::Kind::json:
      answer = webkit_user_message_new(kReplyJson, g_variant_new_string(json_text(reply.value).c_str()));
      break;
    case Reply::Kind::error:
      answer = webkit_user_message_new(kReplyError, g_variant_new_string(json_text(reply.value).c_str()));
      break;
    case Reply::Kind::file: {
      GUnixFDList* fds = g_unix_fd_list_new();
      GError* error = nullptr;
      const std::string path = reply.value.is_string() ? reply.value.get<std::string>() : std::string();
      if (g_unix_fd_list_append(fds, reply.file.get(), &error) < 0) {
        nlohmann::json text = "failed to read file as text at path: " + path + " with error: " +
                              (error ? error->message : "the descriptor could not be passed on");
        if (error) g_error_free(error);
        answer = webkit_user_message_new(kReplyError, g_variant_new_string(json_text(text).c_str()));
      } else {
        answer = webkit_user_message_new_with_fd_list(kReplyFile, g_variant_new_string(path.c_str()), fds);
      }
      g_object_unref(fds);
      break;
    }
  }
  webkit_user_message_send_reply(pending->message, answer);
}

Responder responder_for(WebKitWebView* view, WebKitUserMessage* message, Desktop& desktop) {
  auto pending = std::make_shared<PendingReply>(message, view);
  return [pending, &desktop](Reply reply) {
    if (pending->answered.exchange(true)) return;
    if (g_main_context_is_owner(g_main_context_default())) return send_reply(pending, std::move(reply));
    auto shared = std::make_shared<Reply>(std::move(reply));
    desktop.post([pending, shared] { send_reply(pending, std::move(*shared)); });
  };
}

// What one page call may carry, far above anything a page of this kind sends (its largest call,
// an export, writes a few MB): a larger call is refused before it is read, so that a page cannot
// make this process hold more than one such call at a time.
constexpr std::size_t kMaxBodyBytes = std::size_t{256} << 20;  // a raw request body
constexpr std::size_t kMaxArgsBytes = std::size_t{32} << 20;   // the JSON text of the arguments
constexpr std::size_t kMaxHeadersBytes = std::size_t{1} << 20;  // the JSON text of the headers

std::string too_large(std::string_view what, std::size_t size, std::size_t limit) {
  return std::string(what) + " is too large: " + std::to_string(size) + " bytes, at most " +
         std::to_string(limit);
}

// Reads a sealed memfd whole; a descriptor that its sender could still change is refused.
Result<std::vector<std::uint8_t>> read_body(int fd) {
  const int seals = fcntl(fd, F_GET_SEALS);
  constexpr int needed = F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE;
  if (seals < 0 || (seals & needed) != needed) return Error{"the request body is not sealed"};
  struct stat info {};
  if (fstat(fd, &info) != 0) return Error{std::strerror(errno)};
  std::vector<std::uint8_t> body(static_cast<std::size_t>(info.st_size));
  std::size_t got = 0;
  while (got < body.size()) {
    ssize_t n = pread(fd, body.data() + got, body.size() - got, static_cast<off_t>(got));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return Error{n < 0 ? std::strerror(errno) : "the request body ended early"};
    got += static_cast<std::size_t>(n);
  }
  return body;
}

struct ViewBridge {
  App* app;
  Window* window;
  std::string webview_label;
};

gboolean on_user_message(WebKitWebView* view, WebKitUserMessage* message, gpointer data) {
  if (g_strcmp0(webkit_user_message_get_name(message), kInvokeMessage) != 0) return FALSE;
  auto* bridge = static_cast<ViewBridge*>(data);
  GVariant* params = webkit_user_message_get_parameters(message);
  if (!params || !g_variant_is_of_type(params, G_VARIANT_TYPE(kInvokeType))) {
    return TRUE;  // not from trama's extension: left unanswered
  }
  const char *key, *bridge_key, *frame_url, *args_text, *headers_text;
  gboolean main_frame;
  gint32 body_index;
  g_variant_get(params, "(&s&s&sb&s&si)", &key, &bridge_key, &frame_url, &main_frame, &args_text,
                &headers_text, &body_index);

  PageCall call;
  call.bridge_key = bridge_key;
  call.frame_url = frame_url;
  call.main_frame = main_frame;
  const char* view_uri = webkit_web_view_get_uri(view);
  call.webview_url = view_uri ? view_uri : "";
  Invoke& invoke = call.invoke;
  invoke.key = key;
  invoke.window = bridge->window;
  invoke.webview_label = bridge->webview_label;
  std::optional<std::string> unreadable;
  if (const std::size_t size = std::strlen(headers_text); size > kMaxHeadersBytes)
    unreadable = too_large("the request headers' text", size, kMaxHeadersBytes);
  else if (auto headers = nlohmann::json::parse(headers_text, nullptr, false); headers.is_object())
    for (auto& [name, value] : headers.items())
      if (value.is_string()) invoke.headers[std::string(name)] = value.get<std::string>();

  if (unreadable) {
    invoke.args = nullptr;
  } else if (body_index >= 0) {
    GUnixFDList* fds = webkit_user_message_get_fd_list(message);
    GError* error = nullptr;
    const int fd = fds ? g_unix_fd_list_get(fds, body_index, &error) : -1;
    if (fd < 0) {
      unreadable = std::string("the request body could not be received: ") +
                   (error ? error->message : "no descriptor");
      if (error) g_error_free(error);
    } else if (struct stat info {}; fstat(fd, &info) == 0 &&
                                    static_cast<std::size_t>(info.st_size) > kMaxBodyBytes) {
      unreadable = too_large("the request body", static_cast<std::size_t>(info.st_size), kMaxBodyBytes);
      close(fd);
    } else {
      auto body = read_body(fd);
      close(fd);
      if (body) invoke.body = std::move(body.value());
      else unreadable = "the request body could not be received: " + body.error().message;
    }
    invoke.args = nullptr;
  } else if (*args_text == '\0') {
    invoke.args = nlohmann::json::object();
  } else if (const std::size_t size = std::strlen(args_text); size > kMaxArgsBytes) {
    unreadable = too_large("the arguments' JSON text", size, kMaxArgsBytes);
    invoke.args = nullptr;
  } else {
    invoke.args = nlohmann::json::parse(args_text, nullptr, false);
    if (invoke.args.is_discarded()) unreadable = "the arguments are no valid JSON";
  }

  invoke.set_responder(responder_for(view, message, bridge->app->desktop()));
  // A call that cannot be read is refused, but only for a page that knows the run's key: the
  // dispatch drops every other call unanswered.
  if (unreadable && call.bridge_key == bridge->app->bridge_key()) {
    invoke.reject(*unreadable);
    return TRUE;
  }
  dispatch_page_call(*bridge->app, std::move(call));
  return TRUE;
}

}  // namespace

void add_page_scripts(App& app, WebKitUserContentManager* content) {
  auto add = [&](const std::string& source) {
    WebKitUserScript* script = webkit_user_script_new(
        source.c_str(), WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES, WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START,
        nullptr, nullptr);
    webkit_user_content_manager_add_script(content, script);
    webkit_user_script_unref(script);
  };
  add(std::string(page_init_script()) + "(" + nlohmann::json(app.bridge_key()).dump() + ");\n");
  for (const auto& plugin : app.plugins())
    if (auto script = plugin->page_script()) add(std::string(*script));
}

void attach_bridge(App& app, WebKitWebView* view, Window* window, std::string webview_label) {
  auto* bridge = new ViewBridge{&app, window, std::move(webview_label)};
  g_signal_connect_data(view, "user-message-received", G_CALLBACK(on_user_message), bridge,
                        [](gpointer data, GClosure*) { delete static_cast<ViewBridge*>(data); },
                        GConnectFlags(0));
  g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), nullptr);
}

}  // namespace trama::gtk
