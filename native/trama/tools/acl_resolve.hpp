#pragma once
// Resolves an access configuration against the permission manifests into the lists of the access
// authority, and writes those lists as C++ constant tables. Runs when the program is built.
//
// The access configuration (a capability) is a JSON object:
//   "identifier", "description"  texts, for the reader
//   "windows"       the window-label patterns that the grants apply to (at least one)
//   "permissions"   references "<manifest key>:<identifier>" of permissions or sets, granted
//                   to the program's own pages in those windows, in this order
// A reference to a set grants every member, members that are sets in turn; the default set is
// "<manifest key>:default". A member with a colon is itself a qualified reference, one without
// names a permission or set of the same manifest.
//
// Every command that a granted permission allows gets one entry under
// "plugin:<plugin>|<command>" (the plugin is the manifest key without "core:"), every command it
// denies one in the denied list; its scope entries join the global scopes of the plugin, in
// grant order, duplicates kept.
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "trama/acl.hpp"

namespace trama::acl_build {

struct ResolvedGrant {
  std::vector<std::string> window_patterns;
  bool operator==(const ResolvedGrant&) const = default;
};

using ResolvedCommands = std::map<std::string, std::vector<ResolvedGrant>>;

struct ResolvedAccess {
  ResolvedCommands allowed;
  ResolvedCommands denied;
  CommandScopes command_scopes;
  GlobalScopes global_scopes;
};

// Fails with a message that names the capability and the offending key, reference or member.
Result<ResolvedAccess> resolve_capability(const ManifestMap& manifests,
                                          const nlohmann::json& capability);

// C++ source that defines, in the namespace given:
//   std::span<const trama::GrantRow> allowed_command_rows();
//   std::span<const trama::GrantRow> denied_command_rows();
//   trama::CommandScopes command_scopes();
//   trama::GlobalScopes global_scopes();
std::string access_tables_source(const ResolvedAccess& access, std::string_view cpp_namespace);

}  // namespace trama::acl_build
