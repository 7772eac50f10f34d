// The asset request resolution over the page's real asset store: any request address.
#include <string>

#include "context/generated.hpp"
#include "input.hpp"
#include "assets/serve.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const trama::AssetStore store(varneler_lib::generated::asset_table());
  const std::string_view url(reinterpret_cast<const char*>(data), size);

  const trama::AssetResponse response = trama::serve_asset(&store, url);
  fuzz::check(response.status == 200 || response.status == 500);
  fuzz::check(!response.mime_type.empty());
  // Every store has an index page, the last of the candidates.
  fuzz::check(response.status == 200);

  const std::string key = trama::asset_key(url);
  fuzz::check(key.starts_with('/'));
  fuzz::check(key == "/" || (!key.ends_with('/') && key.find("//") == std::string::npos &&
                             key.find("/./") == std::string::npos && !key.ends_with("/.")));
  fuzz::check(trama::asset_key(key) == key);
  (void)trama::mime_type_for(key);
  return 0;
}
