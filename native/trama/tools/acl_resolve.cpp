#include "acl_resolve.hpp"

#include <algorithm>
#include <sstream>

#include "cpp_emit.hpp"

namespace trama::acl_build {

namespace {

using nlohmann::json;

struct Granted {
  std::string manifest_key;
  const Permission* permission;
};

class Expander {
 public:
  Expander(const ManifestMap& manifests, std::string capability)
      : manifests_(manifests), capability_(std::move(capability)) {}

  // Appends the permissions that a qualified reference grants, in member order.
  std::optional<Error> expand(std::string_view reference, std::string_view named_by,
                              std::vector<Granted>& out) {
    const auto colon = reference.rfind(':');
    if (colon == std::string_view::npos || colon == 0 || colon + 1 == reference.size())
      return fail("\"" + std::string(reference) + "\"" + where(named_by) +
                  " is not of the form \"<manifest>:<identifier>\"");
    return expand_in(std::string(reference.substr(0, colon)),
                     std::string(reference.substr(colon + 1)), named_by, out);
  }

 private:
  std::optional<Error> expand_in(const std::string& key, const std::string& id,
                                 std::string_view named_by, std::vector<Granted>& out) {
    const std::string qualified = key + ":" + id;
    const auto manifest = manifests_.find(key);
    if (manifest == manifests_.end())
      return fail("unknown permission manifest \"" + key + "\" in \"" + qualified + "\"" +
                  where(named_by));
    const PermissionManifest& m = manifest->second;
    const PermissionSet* set = nullptr;
    if (id == "default") {
      if (!m.default_set)
        return fail("manifest \"" + key + "\" has no default set" + where(named_by));
      set = &*m.default_set;
    } else if (const auto p = m.permissions.find(id); p != m.permissions.end()) {
      out.push_back({key, &p->second});
      return std::nullopt;
    } else if (const auto s = m.sets.find(id); s != m.sets.end()) {
      set = &s->second;
    } else {
      return fail("unknown permission or set \"" + qualified + "\"" + where(named_by));
    }
    if (std::find(open_sets_.begin(), open_sets_.end(), qualified) != open_sets_.end())
      return fail("set \"" + qualified + "\" includes itself");
    open_sets_.push_back(qualified);
    for (const std::string& member : set->members) {
      const auto error = member.find(':') != std::string::npos
                             ? expand(member, qualified, out)
                             : expand_in(key, member, qualified, out);
      if (error) return error;
    }
    open_sets_.pop_back();
    return std::nullopt;
  }

  static std::string where(std::string_view named_by) {
    return named_by.empty() ? "" : " (a member of \"" + std::string(named_by) + "\")";
  }
  Error fail(const std::string& what) const { return trama::fail(capability_ + ": " + what); }

  const ManifestMap& manifests_;
  std::string capability_;
  std::vector<std::string> open_sets_;
};

Result<std::vector<std::string>> text_list(const json& capability, const char* key,
                                           const std::string& name) {
  const auto found = capability.find(key);
  if (found == capability.end() || !found->is_array() || found->empty())
    return fail(name + ": \"" + key + "\" must be a non-empty list of texts");
  std::vector<std::string> texts;
  for (const json& item : *found) {
    if (!item.is_string())
      return fail(name + ": \"" + key + "\" holds " + item.dump() + ", not a text");
    texts.push_back(item.get<std::string>());
  }
  return texts;
}

std::string plugin_of(const std::string& manifest_key) {
  constexpr std::string_view core = "core:";
  return manifest_key.starts_with(core) ? manifest_key.substr(core.size()) : manifest_key;
}

}  // namespace

Result<ResolvedAccess> resolve_capability(const ManifestMap& manifests, const json& capability) {
  if (!capability.is_object()) return fail("the capability is not a JSON object");
  std::string name = "capability";
  if (const auto id = capability.find("identifier"); id != capability.end()) {
    if (!id->is_string()) return fail("capability: \"identifier\" must be a text");
    name = "capability \"" + id->get<std::string>() + "\"";
  }
  for (const auto& [key, value] : capability.items()) {
    if (key != "identifier" && key != "description" && key != "windows" && key != "permissions")
      return fail(name + ": unknown key \"" + key + "\"");
    if (key == "description" && !value.is_string())
      return fail(name + ": \"description\" must be a text");
  }
  auto windows = text_list(capability, "windows", name);
  if (!windows) return windows.error();
  for (const std::string& pattern : windows.value())
    if (auto glob = Glob::compile(pattern); !glob) return fail(name + ": " + glob.error().message);
  auto references = text_list(capability, "permissions", name);
  if (!references) return references.error();

  Expander expander(manifests, name);
  std::vector<Granted> granted;
  for (const std::string& reference : references.value())
    if (auto error = expander.expand(reference, "", granted)) return *error;

  ResolvedAccess access;
  const ResolvedGrant grant{windows.value()};
  for (const auto& [manifest_key, permission] : granted) {
    const std::string plugin = plugin_of(manifest_key);
    const std::string prefix = "plugin:" + plugin + "|";
    for (const std::string& command : permission->allowed_commands)
      access.allowed[prefix + command].push_back(grant);
    for (const std::string& command : permission->denied_commands)
      access.denied[prefix + command].push_back(grant);
    if (permission->allowed_scopes) {
      auto& allow = access.global_scopes[plugin].allow;
      allow.insert(allow.end(), permission->allowed_scopes->begin(),
                   permission->allowed_scopes->end());
    }
    if (permission->denied_scopes) {
      auto& deny = access.global_scopes[plugin].deny;
      deny.insert(deny.end(), permission->denied_scopes->begin(), permission->denied_scopes->end());
    }
  }
  return access;
}

namespace {

// The rows of one list, with every distinct list of window patterns written once.
void write_rows(std::ostringstream& code, const char* table, const ResolvedCommands& commands,
                std::map<std::vector<std::string>, std::string>& pattern_arrays) {
  for (const auto& [key, grants] : commands)
    for (const ResolvedGrant& grant : grants) {
      if (pattern_arrays.count(grant.window_patterns)) continue;
      const std::string array = "windows_" + std::to_string(pattern_arrays.size());
      pattern_arrays.emplace(grant.window_patterns, array);
      code << "constexpr std::string_view " << array << "[] = {";
      for (const std::string& pattern : grant.window_patterns)
        code << emit::cpp_view(pattern) << ", ";
      code << "};\n";
    }
  if (commands.empty()) return;
  code << "constexpr trama::GrantRow " << table << "[] = {\n";
  for (const auto& [key, grants] : commands)
    for (const ResolvedGrant& grant : grants)
      code << "    {" << emit::cpp_view(key) << ", " << pattern_arrays.at(grant.window_patterns)
           << ", {}, std::nullopt},\n";
  code << "};\n";
}

void write_entries(std::ostringstream& code, const std::string& target,
                   const ScopeEntries& entries) {
  for (const ScopeValue& value : entries.allow)
    code << "  " << target << ".allow.push_back(" << emit::cpp_json(value) << ");\n";
  for (const ScopeValue& value : entries.deny)
    code << "  " << target << ".deny.push_back(" << emit::cpp_json(value) << ");\n";
}

}  // namespace

std::string access_tables_source(const ResolvedAccess& access, std::string_view cpp_namespace) {
  std::ostringstream code;
  code << "// Generated from the access configuration and the permission manifests; do not edit.\n"
       << "#include \"trama/acl.hpp\"\n\n"
       << "namespace " << cpp_namespace << " {\n\nnamespace {\n\n";
  std::map<std::vector<std::string>, std::string> pattern_arrays;
  write_rows(code, "allowed_rows", access.allowed, pattern_arrays);
  write_rows(code, "denied_rows", access.denied, pattern_arrays);
  code << "\n}  // namespace\n\n";
  code << "std::span<const trama::GrantRow> allowed_command_rows() { return "
       << (access.allowed.empty() ? "{}" : "allowed_rows") << "; }\n";
  code << "std::span<const trama::GrantRow> denied_command_rows() { return "
       << (access.denied.empty() ? "{}" : "denied_rows") << "; }\n\n";
  code << "trama::CommandScopes command_scopes() {\n  trama::CommandScopes scopes;\n";
  for (const auto& [key, entries] : access.command_scopes)
    write_entries(code, "scopes[" + std::to_string(key) + "ULL]", entries);
  code << "  return scopes;\n}\n\n";
  code << "trama::GlobalScopes global_scopes() {\n  trama::GlobalScopes scopes;\n";
  for (const auto& [plugin, entries] : access.global_scopes) {
    const std::string target = "scopes[" + emit::cpp_std_string(plugin) + "]";
    code << "  " << target << ";\n";
    write_entries(code, target, entries);
  }
  code << "  return scopes;\n}\n\n}  // namespace " << cpp_namespace << "\n";
  return code.str();
}

}  // namespace trama::acl_build
