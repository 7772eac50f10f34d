/*
 * Answers whether a command may run from a given window, webview and origin. A denied key refuses
 * outright. Otherwise the command's allow grants are filtered to those whose origin agrees and
 * whose webview or window patterns match. The surviving grants are returned for the scope checks.
 */
#include "trama/acl.hpp"

#include <algorithm>

namespace trama {

namespace {

bool any_matches(const std::vector<Glob>& patterns, std::string_view text) {
  return std::any_of(patterns.begin(), patterns.end(),
                     [&](const Glob& glob) { return glob.matches(text); });
}

bool origin_applies(const Origin& origin, const CallOrigin& call) {
  if (origin.kind != call.kind) return false;
  // Local origins match by kind alone; remote ones also need a URL pattern to match.
  return origin.kind == Origin::Kind::local || any_matches(origin.urls, call.url);
}

}  // namespace

bool AccessAuthority::has_app_manifest() const {
  return manifests_.find(std::string(app_manifest_key)) != manifests_.end();
}

std::optional<std::vector<CommandGrant>> AccessAuthority::admitting_entries(
    std::string_view key, std::string_view window, std::string_view webview,
    const CallOrigin& origin) const {
  // A key present in denied_ refuses every caller, whatever its allow grants say.
  if (denied_.find(key) != denied_.end()) return std::nullopt;
  const auto found = allowed_.find(key);
  if (found == allowed_.end()) return std::nullopt;
  std::vector<CommandGrant> admitting;
  for (const CommandGrant& grant : found->second) {
    if (!origin_applies(grant.origin, origin)) continue;
    if (any_matches(grant.webview_patterns, webview) || any_matches(grant.window_patterns, window))
      admitting.push_back(grant);
  }
  // An empty result is reported as nullopt, the same as having no grant at all.
  if (admitting.empty()) return std::nullopt;
  return admitting;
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
