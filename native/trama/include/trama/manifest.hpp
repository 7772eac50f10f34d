#pragma once
// Permission manifests: for each plugin, the permissions that allow or deny its commands and
// scope entries, the named sets that group them, its default set and its scope schema.
//
// Every map orders its keys by their bytes, a key that is a prefix of another first
// (std::map<std::string, …> with std::less does exactly that).
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace trama {

// A JSON value of six kinds (null, boolean, number, text, list, map ordered by key bytes).
using ScopeValue = nlohmann::json;

struct Permission {
  std::string identifier;
  std::optional<std::string> description;
  std::vector<std::string> allowed_commands;
  std::vector<std::string> denied_commands;
  // Absent and empty are different values.
  std::optional<std::vector<ScopeValue>> allowed_scopes;
  std::optional<std::vector<ScopeValue>> denied_scopes;
  bool operator==(const Permission&) const = default;
};

struct PermissionSet {
  std::string identifier;
  std::string description;
  std::vector<std::string> members;
  bool operator==(const PermissionSet&) const = default;
};

struct PermissionManifest {
  std::optional<PermissionSet> default_set;
  std::map<std::string, Permission> permissions;
  std::map<std::string, PermissionSet> sets;
  std::optional<nlohmann::json> scope_schema;
  bool operator==(const PermissionManifest&) const = default;
};

using ManifestMap = std::map<std::string, PermissionManifest>;

// Inserts under the entry's identifier; an entry already under that key is replaced.
void insert(PermissionManifest& manifest, Permission permission);
void insert(PermissionManifest& manifest, PermissionSet set);

// The pair of permissions that serve one command: "allow-<name>" and "deny-<name>", with every
// "_" of the command's name turned into "-".
Permission allow_command_permission(std::string_view command);
Permission deny_command_permission(std::string_view command);
// "allow-" or "deny-" followed by the converted name.
std::string command_permission_id(std::string_view prefix, std::string_view command);

// Inserts both permissions of every command into the manifest.
void add_command_permissions(PermissionManifest& manifest, std::span<const std::string_view> commands);
void add_command_permissions(PermissionManifest& manifest,
                             std::initializer_list<std::string_view> commands);

// The set "default" with the description and members given.
PermissionSet default_permission_set(std::string_view description,
                                     std::span<const std::string_view> members);

// The base-directory variables, each between backticks, in the order in which scope
// descriptions list them ("`$AUDIO`, `$CACHE`, …, `$APPLOG`."), leaving out `skip` if given.
std::string base_directory_list(std::string_view skip = {});

// A schema member: {"description": description, "type": type}.
nlohmann::json typed_schema(std::string_view type, std::string_view description);

// The JSON Schema meta-schema that scope schemas name.
inline constexpr std::string_view json_schema_draft_07 = "http://json-schema.org/draft-07/schema#";

// A manifest of the two command permissions of every command and the default set, nothing else.
PermissionManifest command_permission_manifest(std::span<const std::string_view> commands,
                                               std::string_view default_description,
                                               std::span<const std::string_view> default_members);

}  // namespace trama
