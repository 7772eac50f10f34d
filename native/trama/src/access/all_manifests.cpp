/*
 * Gathers every permission manifest into one map keyed by name. A fixed table of core builders is
 * joined with the plugin builders, sorted by key, and each builder is then called in that order.
 */
#include <algorithm>
#include <vector>

#include "trama/manifests.hpp"

namespace trama::manifests {

ManifestMap all() {
  using Build = PermissionManifest (*)();
  static constexpr std::pair<std::string_view, Build> core_table[] = {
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
  };
  std::vector<std::pair<std::string_view, Build>> table(std::begin(core_table), std::end(core_table));
  const auto plugins = plugin_manifests();
  table.insert(table.end(), plugins.begin(), plugins.end());
  // In the order of the keys, which is the order of building.
  std::sort(table.begin(), table.end(),
            [](const auto& a, const auto& b) { return a.first < b.first; });
  ManifestMap map;
  // insert_or_assign means a key that appears twice keeps only the manifest built last.
  for (const auto& [key, build] : table) map.insert_or_assign(std::string(key), build());
  return map;
}

}  // namespace trama::manifests
