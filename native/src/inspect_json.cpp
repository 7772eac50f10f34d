/*
 * Turns an application context into ordered JSON for printing. Object keys keep insertion order,
 * so the output follows the record's field order, while nested maps follow their own iteration
 * order. Absent optional parts, such as icons, descriptions, default sets, scope schemas, scope
 * lists, scripts and the asset store, print as null rather than being left out, so every top-level
 * key is present. Glob patterns print as their text, and the asset store prints sizes and hashes,
 * never asset bytes.
 */
#include "inspect_json.hpp"

namespace varneler_lib {
namespace {

// pre and build are passed through as they are; "text" is the version as rendered by to_string.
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

using ordered = nlohmann::ordered_json;

// Keeps a missing list (null) distinct from an empty one ([]); each value converts through
// ScopeValue's own JSON conversion.
ordered optional_scopes(const std::optional<std::vector<trama::ScopeValue>>& scopes) {
  if (!scopes) return nullptr;
  ordered list = ordered::array();
  for (const trama::ScopeValue& value : *scopes) list.push_back(ordered(value));
  return list;
}

ordered set_json(const trama::PermissionSet& set) {
  return {{"identifier", set.identifier}, {"description", set.description}, {"members", set.members}};
}

// Every manifest with its default set, permissions, sets and scope schema, in map order.
ordered manifests_json(const trama::ManifestMap& manifests) {
  ordered out = ordered::object();
  for (const auto& [key, manifest] : manifests) {
    ordered permissions = ordered::object();
    for (const auto& [id, p] : manifest.permissions)
      permissions[id] = {{"identifier", p.identifier},
                         {"description", p.description ? ordered(*p.description) : ordered()},
                         {"allowed_commands", p.allowed_commands},
                         {"denied_commands", p.denied_commands},
                         {"allowed_scopes", optional_scopes(p.allowed_scopes)},
                         {"denied_scopes", optional_scopes(p.denied_scopes)}};
    ordered sets = ordered::object();
    for (const auto& [id, set] : manifest.sets) sets[id] = set_json(set);
    out[key] = {{"default_set", manifest.default_set ? set_json(*manifest.default_set) : ordered()},
                {"permissions", permissions},
                {"sets", sets},
                {"scope_schema", manifest.scope_schema ? ordered(*manifest.scope_schema) : ordered()}};
  }
  return out;
}

// Each glob is printed as the text its pattern() returns, not in its compiled form.
ordered patterns_json(const std::vector<trama::Glob>& patterns) {
  ordered list = ordered::array();
  for (const trama::Glob& glob : patterns) list.push_back(glob.pattern());
  return list;
}

ordered grants_json(const trama::CommandGrants& grants) {
  ordered out = ordered::object();
  for (const auto& [key, entries] : grants) {
    ordered list = ordered::array();
    for (const trama::CommandGrant& g : entries) {
      ordered origin = g.origin.kind == trama::Origin::Kind::local
                           ? ordered("local")
                           : ordered({{"remote", patterns_json(g.origin.urls)}});
      // scope_key is null when the grant has none.
      list.push_back({{"scope_key", g.scope_key ? ordered(*g.scope_key) : ordered()},
                      {"window_patterns", patterns_json(g.window_patterns)},
                      {"webview_patterns", patterns_json(g.webview_patterns)},
                      {"origin", origin}});
    }
    // The entries print as an array in the grant list's order.
    out[key] = list;
  }
  return out;
}

// Allow and deny stay separate arrays, each in its stored order.
ordered scope_entries_json(const trama::ScopeEntries& entries) {
  ordered allow = ordered::array();
  for (const auto& value : entries.allow) allow.push_back(ordered(value));
  ordered deny = ordered::array();
  for (const auto& value : entries.deny) deny.push_back(ordered(value));
  return {{"allow", allow}, {"deny", deny}};
}

// The resolved lists that the authority holds (its manifests are printed under "manifests").
ordered authority_json(const trama::AccessAuthority& authority) {
  ordered command_scopes = ordered::object();
  // JSON object keys must be strings, so numeric scope keys become decimal text; for example, 7
  // becomes "7".
  for (const auto& [key, entries] : authority.command_scopes())
    command_scopes[std::to_string(key)] = scope_entries_json(entries);
  ordered global_scopes = ordered::object();
  for (const auto& [plugin, entries] : authority.global_scopes())
    global_scopes[plugin] = scope_entries_json(entries);
  return {{"allowed", grants_json(authority.allowed())},
          {"denied", grants_json(authority.denied())},
          {"command_scopes", command_scopes},
          {"global_scopes", global_scopes},
          {"has_app_manifest", authority.has_app_manifest()}};
}

// The stored assets (key, stored and inflated size) in stored order, and the content hashes.
nlohmann::ordered_json asset_store_json(const trama::Assets* store) {
  // A context without an asset store prints "asset_store": null.
  if (!store) return nullptr;
  nlohmann::ordered_json assets = nlohmann::ordered_json::array();
  for (const trama::AssetEntry& entry : store->iter_assets()) {
    // inflated is the size of what get_asset returns for the key, or null when it returns nothing.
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
  // Only a trama::AssetStore has a table to read hashes from; other Assets print without the two
  // hash keys.
  if (const auto* s = dynamic_cast<const trama::AssetStore*>(store)) {
    out["global_content_hashes"] = hashes_json(s->table().global_hashes);
    nlohmann::ordered_json pages = nlohmann::ordered_json::object();
    // Pages are keyed by their page text; if a page appears twice, the later hashes replace the
    // earlier ones.
    for (const trama::PageContentHashes& p : s->table().page_hashes)
      pages[std::string(p.page)] = hashes_json(p.hashes);
    out["page_content_hashes"] = pages;
  }
  return out;
}

}  // namespace

nlohmann::ordered_json context_json(const trama::AppContext& context) {
  nlohmann::ordered_json out;
  out["configuration"] = trama::config_to_json(context.configuration);
  out["package"] = package_json(context.package);
  // The application icon is reported only by its byte count.
  if (context.application_icon)
    out["application_icon"] = {{"bytes", context.application_icon->size()}};
  else
    out["application_icon"] = nullptr;
  // The window icon is reported by its size and byte count; the pixels themselves are not printed.
  if (context.window_icon)
    out["window_icon"] = {{"width", context.window_icon->width},
                          {"height", context.window_icon->height},
                          {"bytes", context.window_icon->rgba.size()}};
  else
    out["window_icon"] = nullptr;
  // get() yields null when there is no store, which asset_store_json turns into null.
  out["asset_store"] = asset_store_json(context.asset_store.get());
  out["authority"] = authority_json(context.authority);
  out["manifests"] = manifests_json(context.authority.manifests());
  // An absent script list prints null, while a present but empty one prints [].
  if (context.plugin_page_scripts) {
    nlohmann::ordered_json scripts = nlohmann::ordered_json::array();
    for (std::string_view script : *context.plugin_page_scripts) scripts.push_back(script);
    out["plugin_page_scripts"] = scripts;
  } else {
    out["plugin_page_scripts"] = nullptr;
  }
  return out;
}

}  // namespace varneler_lib
