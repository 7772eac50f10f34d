// The UI side of the page bridge: page calls arrive from trama's web process extension as user
// messages on the calling webview; each becomes a page call for the portable dispatch, and its
// one answer goes back as the message's reply, on the main thread.
#include "bridge.hpp"

#include <gio/gunixfdlist.h>

#include <atomic>
#include <iterator>
#include <memory>
#include <utility>

#include "extension/protocol.hpp"
#include "gobject.hpp"
#include "trama/app.hpp"
#include "bridge/dispatch.hpp"
#include "bridge/page_call.hpp"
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
  GObjectPtr<WebKitUserMessage> message;
  GWeakRef view;
  guint64 generation;
  std::atomic<bool> answered{false};

  PendingReply(WebKitUserMessage* m, WebKitWebView* v) : message(retain(m)), generation(generation_of(v)) {
    g_weak_ref_init(&view, v);
  }
  // A message released unanswered ends its sender's wait with an error, which the extension
  // drops: the page's call then stays unanswered, as a wrong bridge key requires.
  ~PendingReply() {
    g_weak_ref_clear(&view);
    unref_on_idle(std::move(message));
  }
};

void send_reply(const std::shared_ptr<PendingReply>& pending, Reply reply) {
  auto view = adopt(static_cast<WebKitWebView*>(g_weak_ref_get(&pending->view)));
  if (!view) return;                                           // the webview is gone
  if (generation_of(view.get()) != pending->generation) return;  // the page that asked has navigated away

  WebKitUserMessage* answer = nullptr;
  switch (reply.kind) {
    case Reply::Kind::json:
      answer = webkit_user_message_new(kReplyJson, text_value(json_text(reply.value)));
      break;
    case Reply::Kind::error:
      answer = webkit_user_message_new(kReplyError, text_value(json_text(reply.value)));
      break;
    case Reply::Kind::file: {
      auto fds = adopt(g_unix_fd_list_new());
      GErrorPtr error;
      const std::string path = reply.value.is_string() ? reply.value.get<std::string>() : std::string();
      if (g_unix_fd_list_append(fds.get(), reply.file.get(), out(error)) < 0) {
        nlohmann::json text =
            file_read_error(path, error ? error->message : "the descriptor could not be passed on");
        answer = webkit_user_message_new(kReplyError, text_value(json_text(text)));
      } else {
        answer = webkit_user_message_new_with_fd_list(kReplyFile, text_value(path), fds.get());
      }
      break;
    }
  }
  webkit_user_message_send_reply(pending->message.get(), answer);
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
  // The texts point into these fields, which live until the call has been read.
  GVariantPtr fields[7];
  for (gsize i = 0; i < std::size(fields); ++i) fields[i].reset(g_variant_get_child_value(params, i));
  PageCallMessage request;
  request.key = text_of(fields[0].get());
  request.bridge_key = text_of(fields[1].get());
  request.document_url = text_of(fields[2].get());
  request.main_frame = g_variant_get_boolean(fields[3].get());
  request.args_text = text_of(fields[4].get());
  request.headers_text = text_of(fields[5].get());
  const gint32 body_index = g_variant_get_int32(fields[6].get());
  const char* view_uri = webkit_web_view_get_uri(view);
  request.webview_url = view_uri ? view_uri : "";

  PageCall call = page_call_of(request);
  Invoke& invoke = call.invoke;
  invoke.window = bridge->window;
  invoke.webview_label = bridge->webview_label;
  invoke.set_responder(responder_for(view, message, bridge->app->desktop()));
  // What the page sent is read only for a call that is admitted: a refused one is answered (or
  // dropped) without its arguments or body ever being looked at.
  dispatch_page_call(*bridge->app, std::move(call), [&](Invoke& admitted) {
    // The descriptor is ours once taken from the list: closed after reading.
    UniqueFd body;
    if (body_index >= 0) {
      GUnixFDList* fds = webkit_user_message_get_fd_list(message);
      GErrorPtr error;
      body.reset(fds ? g_unix_fd_list_get(fds, body_index, out(error)) : -1);
      if (body)
        request.body = body.get();
      else
        request.body = fail(error ? error->message : "no descriptor");
    }
    return read_call_arguments(request, admitted);
  });
  return TRUE;
}

}  // namespace

void add_page_scripts(App& app, WebKitUserContentManager* content) {
  auto add = [&](const std::string& source) {
    GPtr<WebKitUserScript, webkit_user_script_unref> script(webkit_user_script_new(
        source.c_str(), WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES, WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START,
        nullptr, nullptr));
    webkit_user_content_manager_add_script(content, script.get());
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
