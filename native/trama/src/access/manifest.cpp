/*
 * Fills permission manifests. Each command gets an "allow-" and a "deny-" permission, and a
 * default set names its members. base_directory_list renders the base-directory variables as text
 * for descriptions. Inserting under an identifier that already exists replaces the earlier entry.
 */
#include "trama/manifest.hpp"

#include "process/base_dirs.hpp"

namespace trama {

void insert(PermissionManifest& manifest, Permission permission) {
  // The key is copied first, because the permission itself is moved into the map.
  std::string key = permission.identifier;
  manifest.permissions.insert_or_assign(std::move(key), std::move(permission));
}

void insert(PermissionManifest& manifest, PermissionSet set) {
  std::string key = set.identifier;
  manifest.sets.insert_or_assign(std::move(key), std::move(set));
}

nlohmann::json typed_schema(std::string_view type, std::string_view description) {
  return {{"description", description}, {"type", type}};
}

// Underscores become hyphens, so ("allow", "get_name") gives "allow-get-name".
std::string command_permission_id(std::string_view prefix, std::string_view command) {
  std::string id(prefix);
  id += '-';
  for (char c : command) id += c == '_' ? '-' : c;
  return id;
}

Permission allow_command_permission(std::string_view command) {
  Permission p;
  p.identifier = command_permission_id("allow", command);
  p.description = "Enables the " + std::string(command) + " command without any pre-configured scope.";
  p.allowed_commands.emplace_back(command);
  return p;
}

Permission deny_command_permission(std::string_view command) {
  Permission p;
  p.identifier = command_permission_id("deny", command);
  p.description = "Denies the " + std::string(command) + " command without any pre-configured scope.";
  p.denied_commands.emplace_back(command);
  return p;
}

void add_command_permissions(PermissionManifest& manifest, std::span<const std::string_view> commands) {
  for (std::string_view command : commands) {
    insert(manifest, allow_command_permission(command));
    insert(manifest, deny_command_permission(command));
  }
}

void add_command_permissions(PermissionManifest& manifest,
                             std::initializer_list<std::string_view> commands) {
  // Forwards to the span overload; the list's storage lasts for the whole call.
  add_command_permissions(manifest, std::span(commands.begin(), commands.size()));
}

// The set is always named "default" and lists the members in the order given.
PermissionSet default_permission_set(std::string_view description,
                                     std::span<const std::string_view> members) {
  return PermissionSet{"default", std::string(description), {members.begin(), members.end()}};
}

// The variables are backquoted, joined by ", " and closed with ".", with skip left out, giving for
// example "`A`, `B`.". If every variable is skipped, the result is just ".".
std::string base_directory_list(std::string_view skip) {
  std::string list;
  for (const BaseDirectory& directory : base_directories()) {
    const std::string_view variable = directory.variable;
    if (variable == skip) continue;
    if (!list.empty()) list += ", ";
    list += '`';
    list += variable;
    list += '`';
  }
  return list + ".";
}

// Adds allow and deny permissions for each command, then sets the default set.
PermissionManifest command_permission_manifest(std::span<const std::string_view> commands,
                                               std::string_view default_description,
                                               std::span<const std::string_view> default_members) {
  PermissionManifest manifest;
  add_command_permissions(manifest, commands);
  manifest.default_set = default_permission_set(default_description, default_members);
  return manifest;
}

}  // namespace trama
