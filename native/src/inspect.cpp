// Prints the whole application context as JSON on standard output, in the record's own order.
#include <iostream>

#include "context/context.hpp"

namespace {

nlohmann::ordered_json package_json(const trama::PackageDetails& p) {
  return {{"name", p.name},
          {"version",
           {{"major", p.version.major},
            {"minor", p.version.minor},
            {"patch", p.version.patch},
            {"pre", p.version.pre},
            {"build", p.version.build},
            {"text", p.version.to_string()}}},
          {"authors", p.authors},
          {"description", p.description},
          {"package_name", p.package_name}};
}

// The stored assets (key, stored and inflated size) in stored order, and the content hashes.
nlohmann::ordered_json asset_store_json(const trama::Assets* store) {
  if (!store) return nullptr;
  nlohmann::ordered_json assets = nlohmann::ordered_json::array();
  for (const trama::AssetEntry& entry : store->iter_assets()) {
    const auto inflated = store->get_asset(entry.key);
    assets.push_back({{"key", entry.key},
                      {"stored", entry.bytes.size()},
                      {"inflated", inflated ? nlohmann::ordered_json(inflated->size()) : nullptr}});
  }
  auto hashes_json = [](std::span<const trama::ContentHash> hashes) {
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (const trama::ContentHash& h : hashes)
      list.push_back({{"kind", trama::content_hash_kind_name(h.kind)}, {"value", h.value}});
    return list;
  };
  nlohmann::ordered_json out{{"assets", assets}};
  if (const auto* s = dynamic_cast<const trama::AssetStore*>(store)) {
    out["global_content_hashes"] = hashes_json(s->table().global_hashes);
    nlohmann::ordered_json pages = nlohmann::ordered_json::object();
    for (const trama::PageContentHashes& p : s->table().page_hashes)
      pages[std::string(p.page)] = hashes_json(p.hashes);
    out["page_content_hashes"] = pages;
  }
  return out;
}

}  // namespace

int main() {
  const trama::AppContext context = varneler_lib::build_app_context();
  nlohmann::ordered_json out;
  out["configuration"] = trama::config_to_json(context.configuration);
  out["package"] = package_json(context.package);
  out["application_icon"] = nullptr;
  if (context.window_icon)
    out["window_icon"] = {{"width", context.window_icon->width},
                          {"height", context.window_icon->height},
                          {"bytes", context.window_icon->rgba.size()}};
  else
    out["window_icon"] = nullptr;
  out["asset_store"] = asset_store_json(context.asset_store.get());
  out["plugin_page_scripts"] = nullptr;
  std::cout << out.dump(2) << "\n";
  return 0;
}
