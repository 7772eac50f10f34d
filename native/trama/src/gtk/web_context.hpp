#pragma once
// The one web context that all windows' webviews share: its website data in the application's
// local data folder, and the custom scheme that serves the framework's origin from the asset
// store.
#include <webkit2/webkit2.h>

#include <memory>
#include <string>

#include "gobject.hpp"
#include "trama/error.hpp"

namespace trama {
class App;
}

namespace trama::gtk {

class WebContext {
 public:
  // Fails when trama's web process extension is not in its folder beside the executable.
  static Result<std::unique_ptr<WebContext>> create(App& app);
  explicit WebContext(App& app, const std::string& extension_folder);
  WebContext(const WebContext&) = delete;
  WebContext& operator=(const WebContext&) = delete;

  WebKitWebContext* get() const { return context_.get(); }

 private:
  void serve(WebKitURISchemeRequest* request) const;

  App& app_;
  std::string extension_folder_;
  GObjectPtr<WebKitWebContext> context_;
};

}  // namespace trama::gtk
