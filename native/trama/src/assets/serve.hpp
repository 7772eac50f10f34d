#pragma once
// Answers the webview's requests for the framework's own origin from the asset store.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "trama/assets.hpp"

namespace trama {

// The framework's own scheme and origin, from which the pages of the asset store are served.
inline constexpr std::string_view kScheme = "trama";
inline constexpr std::string_view kOrigin = "trama://localhost";

// Whether the address is of that origin: kOrigin alone or followed by a path.
inline bool is_own_origin(std::string_view url) {
  return url.starts_with(kOrigin) && (url.size() == kOrigin.size() || url[kOrigin.size()] == '/');
}

struct AssetResponse {
  int status = 200;
  std::string mime_type;
  std::vector<std::uint8_t> body;
};

// Resolves the requested URL to an asset: the path without query, fragment, origin and one
// trailing "/", percent-decoded ("" is "index.html"); then the path, the path with ".html", the
// path with "/index.html" and "index.html", each as a key, until one is found. Status 500 when
// none is.
AssetResponse serve_asset(const Assets* store, std::string_view url);

// A path as an asset key: "/" and its non-empty parts other than "." joined with "/".
std::string asset_key(std::string_view path);

// The MIME type for the key's file extension; "application/octet-stream" when it is unknown.
std::string_view mime_type_for(std::string_view key);

}  // namespace trama
