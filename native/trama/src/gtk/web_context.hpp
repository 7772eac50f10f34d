#pragma once
// The one web context that all windows' webviews share: its website data in the application's
// local data folder, and the custom scheme that serves the framework's origin from the asset
// store.
#include <webkit2/webkit2.h>

#include "gobject.hpp"

namespace trama {
class App;
}

namespace trama::gtk {

class WebContext {
 public:
  explicit WebContext(App& app);
  WebContext(const WebContext&) = delete;
  WebContext& operator=(const WebContext&) = delete;

  WebKitWebContext* get() const { return context_.get(); }

 private:
  void serve(WebKitURISchemeRequest* request) const;

  App& app_;
  GObjectPtr<WebKitWebContext> context_;
};

}  // namespace trama::gtk
