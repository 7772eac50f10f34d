#include "trama/manifests.hpp"

namespace trama::manifests {

ManifestMap all() {
  using Build = PermissionManifest (*)();
  // In the order of the keys, which is the order of building.
  static constexpr std::pair<std::string_view, Build> table[] = {
      {"core", core},
      {"core:app", core_app},
      {"core:event", core_event},
      {"core:image", core_image},
      {"core:menu", core_menu},
      {"core:path", core_path},
      {"core:resources", core_resources},
      {"core:tray", core_tray},
      {"core:webview", core_webview},
      {"core:window", core_window},
      {"dialog", dialog},
      {"fs", fs},
      {"opener", opener},
      {"shell", shell},
      {"upload", upload},
  };
  ManifestMap map;
  for (const auto& [key, build] : table) map.insert_or_assign(std::string(key), build());
  return map;
}

}  // namespace trama::manifests
