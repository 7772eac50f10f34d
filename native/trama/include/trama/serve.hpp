#pragma once
// Answers the webview's requests for the framework's own origin from the asset store.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "trama/assets.hpp"

namespace trama {

struct AssetResponse {
  int status = 200;
  std::string mime_type;
  std::vector<std::uint8_t> body;
};

AssetResponse serve_asset(const Assets* store, std::string_view url);

}  // namespace trama
