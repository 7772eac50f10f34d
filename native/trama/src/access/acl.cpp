/*
 * Decides which command grants admit a call, and keeps scope objects built on demand.
 * admitting_entries checks the denied table before the allowed one, then filters the allowed
 * grants by call origin and by webview or window pattern. cached returns one object per scope key
 * and type, built on first request from the matching entries and kept in one of two mutex-guarded
 * maps: one for command scopes and one for plugin-wide scopes. new_access_authority moves the five
 * tables into a fresh authority.
 */
#include "trama/acl.hpp"

#include <algorithm>
#include <mutex>

namespace trama {

namespace {

bool any_matches(const std::vector<Glob>& patterns, std::string_view text) {
  return std::any_of(patterns.begin(), patterns.end(),
                     [&](const Glob& glob) { return glob.matches(text); });
}

// The kinds must be equal. A local origin then applies to every URL, while any other kind applies
// only when one of its URL patterns matches the call's URL.
bool origin_applies(const Origin& origin, const CallOrigin& call) {
  if (origin.kind != call.kind) return false;
  return origin.kind == Origin::Kind::local || any_matches(origin.urls, call.url);
}

}  // namespace

bool AccessAuthority::has_app_manifest() const {
  return manifests_.find(std::string(app_manifest_key)) != manifests_.end();
}

std::optional<std::vector<CommandGrant>> AccessAuthority::admitting_entries(
    std::string_view key, std::string_view window, std::string_view webview,
    const CallOrigin& origin) const {
  // Any denial for the key wins before the allowed grants are looked at, whatever the origin,
  // window or webview.
  if (denied_.find(key) != denied_.end()) return std::nullopt;
  const auto found = allowed_.find(key);
  if (found == allowed_.end()) return std::nullopt;
  std::vector<CommandGrant> admitting;
  for (const CommandGrant& grant : found->second) {
    if (!origin_applies(grant.origin, origin)) continue;
    // A match on either the webview patterns or the window patterns is enough.
    if (any_matches(grant.webview_patterns, webview) || any_matches(grant.window_patterns, window))
      admitting.push_back(grant);
  }
  // No admitting grant reads the same as an unknown key: nullopt.
  if (admitting.empty()) return std::nullopt;
  return admitting;
}

struct AccessAuthority::ScopeCaches {
  // Keyed by the command scopes' keys.
  std::mutex command_lock;
  std::map<std::pair<std::uint64_t, std::type_index>, std::shared_ptr<const void>> command;
  // Keyed by plugin name, under a lock of its own.
  std::mutex global_lock;
  std::map<std::pair<std::string, std::type_index>, std::shared_ptr<const void>> global;
};

std::shared_ptr<AccessAuthority::ScopeCaches> AccessAuthority::make_scope_caches() {
  return std::make_shared<ScopeCaches>();
}

std::shared_ptr<const void> AccessAuthority::cached(
    bool command, std::string plugin, std::uint64_t key, std::type_index type,
    const std::function<std::shared_ptr<const void>(const ScopeEntries&)>& make) const {
  static const ScopeEntries none;
  const auto lookup = [&](auto& cache, auto cache_key, const auto& scopes, const auto& scope_key) {
    if (auto it = cache.find(cache_key); it != cache.end()) return it->second;
    const auto found = scopes.find(scope_key);
    // A key with no entries is built from an empty list, and that result is cached too, so make
    // runs once per key and type while the lock is held.
    auto value = make(found == scopes.end() ? none : found->second);
    cache.emplace(std::move(cache_key), value);
    return value;
  };
  if (command) {
    std::lock_guard lock(caches_->command_lock);
    return lookup(caches_->command, std::pair{key, type}, command_scopes_, key);
  }
  std::lock_guard lock(caches_->global_lock);
  return lookup(caches_->global, std::pair{plugin, type}, global_scopes_, plugin);
}

AccessAuthority new_access_authority(ManifestMap manifests, CommandGrants allowed,
                                     CommandGrants denied, CommandScopes command_scopes,
                                     GlobalScopes global_scopes) {
  AccessAuthority authority;
  authority.manifests_ = std::move(manifests);
  authority.allowed_ = std::move(allowed);
  authority.denied_ = std::move(denied);
  authority.command_scopes_ = std::move(command_scopes);
  authority.global_scopes_ = std::move(global_scopes);
  return authority;
}

}  // namespace trama
