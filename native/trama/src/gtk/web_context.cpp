/*
 * Builds the one WebKit web context that all webviews share and answers its custom scheme. create
 * checks that the extension module is a regular file in its folder before constructing; the
 * constructor then picks a persistent or ephemeral website data manager, adds the extension folder
 * to the web process sandbox and points each web process at it, and registers the scheme. The
 * signal handler and the scheme handler both carry this object's address, and serve answers each
 * scheme request from the app's asset store.
 */
#include "web_context.hpp"

#include <cstdint>
#include <string>
#include <vector>

#include "automation.hpp"
#include "bridge.hpp"
#include "trama/app.hpp"
#include "assets/serve.hpp"
#include "trama/paths.hpp"

namespace trama::gtk {

// Both folders are the core's, which keeps the file-system scope away from them.
Result<std::unique_ptr<WebContext>> WebContext::create(App& app) {
  // No folder means there is nowhere to look, so creation fails before any WebKit object is made.
  const auto folder = web_extension_folder(app.directories());
  if (!folder) return fail("the web process extension cannot be found: the executable's folder is unknown");
  const std::string module = *folder + "/" + std::string(kExtensionModule);
  // A missing file, a directory or anything else that is not a regular file at that path fails
  // here.
  if (!g_file_test(module.c_str(), G_FILE_TEST_IS_REGULAR))
    return fail("the web process extension " + std::string(kExtensionModule) +
                " is missing from the folder " + *folder);
  return std::make_unique<WebContext>(app, *folder);
}

WebContext::WebContext(App& app, const std::string& extension_folder)
    : app_(app), extension_folder_(extension_folder) {
  // Without a local data folder (no home folder) the webview keeps nothing.
  GObjectPtr<WebKitWebsiteDataManager> data;
  // The base folder gets two subfolders: a base of /x stores site data in /x/data and the cache in
  // /x/cache.
  if (const auto base = webview_data_folder(app.directories(), app.context().configuration.identifier))
    data = adopt(webkit_website_data_manager_new("base-data-directory", (*base + "/data").c_str(),
                                                 "base-cache-directory", (*base + "/cache").c_str(),
                                                 nullptr));
  else
    data = adopt(webkit_website_data_manager_new_ephemeral());
  context_ = adopt(webkit_web_context_new_with_website_data_manager(data.get()));

  // Automation is allowed only when it was requested.
  if (automation_requested()) allow_automation(context_.get(), app);

  // The page's bridge: trama's extension, loaded into every web process.
  webkit_web_context_add_path_to_sandbox(context_.get(), extension_folder_.c_str(), TRUE);
  // Runs each time the context initializes web extensions and reads extension_folder_ through the
  // stored address.
  g_signal_connect(context_.get(), "initialize-web-extensions",
                   G_CALLBACK(+[](WebKitWebContext* context, gpointer self) {
                     webkit_web_context_set_web_extensions_directory(
                         context, static_cast<WebContext*>(self)->extension_folder_.c_str());
                   }),
                   this);

  const std::string scheme(kScheme);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context_.get());
  // The scheme is marked secure and CORS-enabled on the context's security manager.
  webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());
  webkit_web_context_register_uri_scheme(
      context_.get(), scheme.c_str(),
      [](WebKitURISchemeRequest* request, gpointer self) {
        static_cast<const WebContext*>(self)->serve(request);
      },
      this, nullptr);
}

void WebContext::serve(WebKitURISchemeRequest* request) const {
  AssetResponse answer =
      serve_asset(app_.context().asset_store.get(), webkit_uri_scheme_request_get_uri(request));
  // The body is moved to the heap, and the GBytes free function deletes it once the last reference
  // to the bytes drops; the memory stream keeps its own reference, so the data outlives this call.
  auto* body = new std::vector<std::uint8_t>(std::move(answer.body));
  GBytesPtr bytes(g_bytes_new_with_free_func(
      body->data(), body->size(),
      [](gpointer b) { delete static_cast<std::vector<std::uint8_t>*>(b); }, body));
  auto stream = adopt(g_memory_input_stream_new_from_bytes(bytes.get()));
  auto response = adopt(
      webkit_uri_scheme_response_new(stream.get(), static_cast<gint64>(g_bytes_get_size(bytes.get()))));
  // No reason phrase is passed, only the numeric status.
  webkit_uri_scheme_response_set_status(response.get(), static_cast<guint>(answer.status), nullptr);
  webkit_uri_scheme_response_set_content_type(response.get(), answer.mime_type.c_str());
  webkit_uri_scheme_request_finish_with_response(request, response.get());
}

}  // namespace trama::gtk
