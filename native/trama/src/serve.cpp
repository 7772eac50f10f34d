#include "trama/serve.hpp"

namespace trama {

AssetResponse serve_asset(const Assets* store, std::string_view url) {
  // Path resolution with its fallbacks comes with the asset store; until then only exact keys.
  std::string_view path = url.substr(std::min(url.size(), url.find("://") + 3));
  path = path.substr(std::min(path.size(), path.find('/')));
  if (path == "/" || path.empty()) path = "/index.html";
  if (store)
    if (auto bytes = store->get_asset(path)) return {200, "text/html", std::move(*bytes)};
  return {500, "text/plain", {}};
}

}  // namespace trama
