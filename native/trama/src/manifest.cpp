/*
 * Builds the allow and deny permission for each plugin command and files both in a manifest under
 * their identifiers.
 */
#include "trama/manifest.hpp"

namespace trama {

// Each '_' becomes '-' and everything else is kept, so prefix "allow" and command "read_file" give
// "allow-read-file".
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

// Each command adds two entries. Because insert_or_assign replaces, a command listed twice, or an
// identifier already in the manifest, ends up holding the latest permission instead of failing.
void add_command_permissions(PermissionManifest& manifest,
                             std::initializer_list<std::string_view> commands) {
  for (std::string_view command : commands) {
    Permission allow = allow_command_permission(command);
    Permission deny = deny_command_permission(command);
    manifest.permissions.insert_or_assign(allow.identifier, std::move(allow));
    manifest.permissions.insert_or_assign(deny.identifier, std::move(deny));
  }
}

}  // namespace trama
