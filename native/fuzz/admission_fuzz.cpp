// The admission and routing of page calls through the program's real access list: any key,
// window label, webview label and origin. Input: one byte of flags (bit 0: a wrong bridge key;
// bit 1: a call from a frame that is not the main one), then the key, window label, webview
// label, document address and webview address, NUL-separated. No plugin that reaches the disk is
// registered: an admitted plugin command is answered by the framework's own plugins or as not
// found.
#include <memory>
#include <string>
#include <vector>

#include "context/context.hpp"
#include "fakes.hpp"
#include "input.hpp"
#include "trama/app.hpp"
#include "bridge/dispatch.hpp"

namespace {

trama::App& app() {
  static std::unique_ptr<trama::App> app = [] {
    trama::DirectoryEnv env;
    env.variable = [](std::string_view name) -> std::optional<std::string> {
      if (name == "HOME") return std::string("/nonexistent-fuzz-home");
      return std::nullopt;
    };
    env.executable_dir = "/nonexistent-fuzz-resource";
    trama::Builder builder;
    builder.directories(std::move(env));
    return builder.build(varneler_lib::build_app_context(), std::make_unique<trama_fakes::FakeRuntime>())
        .expect("the application");
  }();
  return *app;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  trama::App& application = app();
  const bool wrong_key = (data[0] & 1) != 0;
  const auto parts = fuzz::fields(data + 1, size - 1, 5);
  const std::string_view key = parts[0], window_label = parts[1], webview = parts[2];

  trama_fakes::FakeWindow window{std::string(window_label)};
  std::vector<trama::Reply> replies;
  {
    trama::PageCall call;
    call.bridge_key = wrong_key ? std::string(parts[1]) : application.bridge_key();
    call.document_url = parts[3];
    call.main_frame = (data[0] & 2) == 0;
    call.webview_url = parts[4];
    call.invoke.key = key;
    call.invoke.args = nlohmann::json::object();
    call.invoke.window = &window;
    call.invoke.webview_label = webview;
    call.invoke.set_responder([&](trama::Reply reply) { replies.push_back(std::move(reply)); });
    trama::dispatch_page_call(application, std::move(call));
  }
  if (wrong_key && std::string_view(application.bridge_key()) != parts[1]) {
    fuzz::check(replies.empty());  // dropped, never answered
    return 0;
  }
  fuzz::check(replies.size() == 1);
  const trama::Reply& reply = replies.front();

  // Refused by the access list exactly when no entry admits a plugin command.
  const trama::CallOrigin origin = trama::page_origin(parts[3], parts[4]);
  const auto entries =
      application.context().authority.admitting_entries(key, window_label, webview, origin);
  const std::string refusal = "Command " + std::string(key) + " not allowed by ACL";
  const bool refused = reply.kind == trama::Reply::Kind::error && reply.value.is_string() &&
                       reply.value.get<std::string>() == refusal;
  const bool listed = key.starts_with("plugin:") || application.context().authority.has_app_manifest();
  fuzz::check(refused == (listed && key != trama::kChannelFetchKey && !entries));
  // A page of another origin is admitted to nothing: the program grants its own pages only.
  if (origin.kind == trama::Origin::Kind::remote) fuzz::check(!entries);
  return 0;
}
