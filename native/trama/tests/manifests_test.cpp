/*
 * Checks the permission manifest map returned by trama::manifests::all(): which keys it holds, how
 * many commands, permissions, default members and sets each manifest has, the rule that turns one
 * command name into an allow and a deny permission, the order of identifiers and of set members,
 * the scope lists, and the scope schemas of opener and shell. The map is built once and shared by
 * every test through manifests(), and nothing here changes it, so the tests need no order among
 * themselves. The helpers look manifests and permissions up by key and identifier, and turn a
 * manifest's permission map into a list so that order checks can compare indices.
 */
#include "trama/manifests.hpp"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using trama::Permission;
using trama::PermissionManifest;

// A function-local static is built on the first call only, and the language makes that one-time
// initialisation thread-safe, so every test reads the same map.
const trama::ManifestMap& manifests() {
  static const trama::ManifestMap map = trama::manifests::all();
  return map;
}

const PermissionManifest& manifest(const std::string& key) { return manifests().at(key); }

const Permission& permission(const std::string& key, const std::string& id) {
  return manifest(key).permissions.at(id);
}

// Keeps the identifiers in the map's own iteration order; the order tests treat that list's
// indices as the order in which the manifest holds its identifiers.
std::vector<std::string> ids(const PermissionManifest& m) {
  std::vector<std::string> out;
  for (const auto& [id, p] : m.permissions) out.push_back(id);
  return out;
}

// Gives the index of the first equal item, or -1 when it is absent: for {"a", "b"}, "b" gives 1
// and "c" gives -1.
std::ptrdiff_t position(const std::vector<std::string>& list, const std::string& item) {
  const auto it = std::find(list.begin(), list.end(), item);
  return it == list.end() ? -1 : it - list.begin();
}

using Strings = std::vector<std::string>;

// The whole key list is compared, so one extra or missing key fails. The near misses below
// (changed case, a trailing space, a trailing colon, a bare suffix) show that keys must match
// exactly.
TEST(Manifests, FifteenKeysInByteOrderAndNothingElse) {
  Strings keys;
  for (const auto& [key, m] : manifests()) keys.push_back(key);
  EXPECT_EQ(keys, (Strings{"core", "core:app", "core:event", "core:image", "core:menu", "core:path",
                           "core:resources", "core:tray", "core:webview", "core:window", "dialog",
                           "fs", "opener", "shell", "upload"}));
  for (const char* missing : {"__app-acl__", "Core", "core ", "core:", "app", "window"})
    EXPECT_EQ(manifests().count(missing), 0u) << missing;
}

// Each row gives the expected commands, permissions, default-set members, named sets and whether a
// scope schema is present. For example, core:app has 14 permissions, of which 7 deny one command
// each, so it has 7 commands.
TEST(Manifests, CountsOfEveryManifest) {
  struct Counts {
    const char* key;
    std::size_t commands, permissions, default_members, sets;
    bool schema;
  };
  // A command is counted by the one deny permission that the rule gives it.
  const auto commands_of = [](const PermissionManifest& m) {
    // Only deny permissions list denied commands, so counting them gives one per command. For fs,
    // 25 commands sit among 136 permissions, because fs also has many permissions that carry only
    // scopes.
    return std::count_if(m.permissions.begin(), m.permissions.end(),
                         [](const auto& entry) { return !entry.second.denied_commands.empty(); });
  };
  for (const Counts& c : {
           Counts{"core", 0, 0, 9, 0, false},
           Counts{"core:app", 7, 14, 3, 0, false},
           Counts{"core:event", 4, 8, 4, 0, false},
           Counts{"core:image", 5, 10, 5, 0, false},
           Counts{"core:menu", 22, 44, 22, 0, false},
           Counts{"core:path", 8, 16, 8, 0, false},
           Counts{"core:resources", 1, 2, 1, 0, false},
           Counts{"core:tray", 11, 22, 11, 0, false},
           Counts{"core:webview", 16, 32, 4, 0, false},
           Counts{"core:window", 69, 138, 25, 0, false},
           Counts{"dialog", 5, 10, 5, 0, false},
           Counts{"fs", 25, 136, 3, 151, true},
           Counts{"opener", 3, 7, 3, 0, true},
           Counts{"shell", 5, 10, 1, 0, true},
           Counts{"upload", 2, 4, 2, 0, false},
       }) {
    SCOPED_TRACE(c.key);
    const PermissionManifest& m = manifest(c.key);
    EXPECT_EQ(static_cast<std::size_t>(commands_of(m)), c.commands);
    EXPECT_EQ(m.permissions.size(), c.permissions);
    ASSERT_TRUE(m.default_set);
    EXPECT_EQ(m.default_set->identifier, "default");
    EXPECT_EQ(m.default_set->members.size(), c.default_members);
    EXPECT_EQ(m.sets.size(), c.sets);
    EXPECT_EQ(m.scope_schema.has_value(), c.schema);
  }
  // Sums over all fifteen manifests. All 151 sets belong to fs, as its row shows, and 453
  // permissions is the sum of the permission column.
  std::size_t permissions = 0, sets = 0;
  for (const auto& [key, m] : manifests()) {
    permissions += m.permissions.size();
    sets += m.sets.size();
  }
  EXPECT_EQ(permissions, 453u);
  EXPECT_EQ(sets, 151u);
}

// "core" has no permissions of its own: it is only a default set that points at the default sets
// of the built-in manifests.
TEST(Manifests, CoreIsADefaultSetOfQualifiedReferences) {
  const PermissionManifest& core = manifest("core");
  EXPECT_TRUE(core.permissions.empty());
  EXPECT_TRUE(core.sets.empty());
  EXPECT_FALSE(core.scope_schema);
  const Strings members{"core:path:default",      "core:event:default", "core:window:default",
                        "core:webview:default",   "core:app:default",   "core:image:default",
                        "core:resources:default", "core:menu:default",  "core:tray:default"};
  EXPECT_EQ(core.default_set->members, members);
  // The expected text is a header line plus one "- 'member'" line per member, each ending in a
  // newline. The byte count below pins the exact spacing and quoting.
  std::string description = "Default core plugins set which includes:\n";
  for (const std::string& m : members) description += "- '" + m + "'\n";
  EXPECT_EQ(core.default_set->description, description);
  EXPECT_EQ(core.default_set->description.size(), 250u);
  // Each reference names the default set of a manifest of the map.
  for (const std::string& m : members) {
    // Cuts at the last colon, so "core:path:default" gives the manifest key "core:path".
    const std::string key = m.substr(0, m.rfind(':'));
    ASSERT_EQ(manifests().count(key), 1u) << m;
    EXPECT_TRUE(manifest(key).default_set) << m;
  }
}

// Each row names a command and the two identifiers the rule derives from it: underscores become
// hyphens, behind an "allow-" or "deny-" prefix.
TEST(Manifests, TheCommandPermissionRule) {
  struct Rule {
    const char* key;
    const char* command;
    const char* allow;
    const char* deny;
  };
  for (const Rule& r : {
           Rule{"core:app", "set_app_theme", "allow-set-app-theme", "deny-set-app-theme"},
           Rule{"core:app", "trama_version", "allow-trama-version", "deny-trama-version"},
           Rule{"core:window", "set_visible_on_all_workspaces",
                "allow-set-visible-on-all-workspaces", "deny-set-visible-on-all-workspaces"},
           Rule{"core:menu", "set_as_windows_menu_for_nsapp", "allow-set-as-windows-menu-for-nsapp",
                "deny-set-as-windows-menu-for-nsapp"},
           Rule{"opener", "reveal_item_in_dir", "allow-reveal-item-in-dir",
                "deny-reveal-item-in-dir"},
           Rule{"shell", "stdin_write", "allow-stdin-write", "deny-stdin-write"},
           Rule{"core:event", "emit_to", "allow-emit-to", "deny-emit-to"},
       }) {
    SCOPED_TRACE(r.command);
    const Permission& allow = permission(r.key, r.allow);
    const Permission& deny = permission(r.key, r.deny);
    EXPECT_EQ(allow.identifier, r.allow);
    EXPECT_EQ(allow.allowed_commands, Strings{r.command});
    EXPECT_TRUE(allow.denied_commands.empty());
    EXPECT_EQ(allow.description, "Enables the " + std::string(r.command) +
                                     " command without any pre-configured scope.");
    EXPECT_EQ(deny.denied_commands, Strings{r.command});
    EXPECT_TRUE(deny.allowed_commands.empty());
    EXPECT_EQ(deny.description, "Denies the " + std::string(r.command) +
                                    " command without any pre-configured scope.");
    // Command permissions carry no scopes, whether allowed or denied.
    EXPECT_FALSE(allow.allowed_scopes || allow.denied_scopes || deny.allowed_scopes ||
                 deny.denied_scopes);
  }
  // Identifiers keep no underscore; descriptions keep them all.
  EXPECT_EQ(manifest("core:window").permissions.count("allow-set_size"), 0u);
  EXPECT_EQ(manifest("core:window").permissions.count("allow-set-visible-on-all_workspaces"), 0u);
  EXPECT_EQ(permission("core:window", "allow-set-size").allowed_commands, Strings{"set_size"});
  // 83 bytes is "Enables the " (12) plus the 29-byte command name plus " command without any
  // pre-configured scope." (42). The deny text starts with "Denies the " (11), which gives 82. For
  // webview_size: 11 + 12 + 42 = 65.
  EXPECT_EQ(permission("core:window", "allow-set-visible-on-all-workspaces").description->size(),
            83u);
  EXPECT_EQ(permission("core:window", "deny-set-visible-on-all-workspaces").description->size(),
            82u);
  EXPECT_EQ(*permission("core:webview", "deny-webview-size").description,
            "Denies the webview_size command without any pre-configured scope.");
  EXPECT_EQ(permission("core:webview", "deny-webview-size").description->size(), 65u);
}

// Each row names two identifiers that must sit next to each other. Comparing bytes, a hyphen
// (0x2D) comes before any lowercase letter, so "allow-set-max-size" sorts before
// "allow-set-maximizable".
TEST(Manifests, IdentifiersInByteOrder) {
  // (manifest, earlier, later): a hyphen sorts before a letter, a prefix before its extensions.
  struct Order {
    const char* key;
    const char* first;
    const char* second;
  };
  for (const Order& o : {
           Order{"core:menu", "allow-remove", "allow-remove-at"},
           Order{"core:menu", "allow-set-as-window-menu", "allow-set-as-windows-menu-for-nsapp"},
           Order{"core:tray", "allow-set-icon", "allow-set-icon-as-template"},
           Order{"core:window", "allow-internal-toggle-maximize", "allow-is-closable"},
           Order{"core:window", "allow-set-max-size", "allow-set-maximizable"},
           Order{"core:window", "allow-set-size", "allow-set-size-constraints"},
           Order{"core:window", "allow-set-title", "allow-set-title-bar-style"},
           Order{"dialog", "allow-open", "allow-save"},
           Order{"opener", "allow-default-urls", "allow-open-path"},
       }) {
    const Strings list = ids(manifest(o.key));
    const auto a = position(list, o.first), b = position(list, o.second);
    ASSERT_GE(a, 0) << o.first;
    // Requiring b to equal a + 1 also proves that nothing sorts between the two identifiers.
    EXPECT_EQ(b, a + 1) << o.key << ": " << o.first << " then " << o.second;
  }
  // In every manifest every "allow-" identifier comes before every "deny-" one.
  for (const auto& [key, m] : manifests()) {
    // The loop records the index of the last allow identifier and of the first deny identifier. A
    // manifest with no deny identifier, such as core, skips the comparison.
    std::ptrdiff_t last_allow = -1, first_deny = -1, i = 0;
    for (const auto& [id, p] : m.permissions) {
      if (id.starts_with("allow-")) last_allow = i;
      if (id.starts_with("deny-") && first_deny < 0) first_deny = i;
      ++i;
    }
    if (first_deny >= 0) {
      EXPECT_LT(last_allow, first_deny) << key;
    }
  }
}

// Default sets keep the order in which they list their members, not byte order. For example,
// core:app lists allow-version before allow-name.
TEST(Manifests, DefaultSetsInTheirOwnOrder) {
  EXPECT_EQ(manifest("core:app").default_set->members,
            (Strings{"allow-version", "allow-name", "allow-trama-version"}));
  EXPECT_EQ(manifest("core:event").default_set->members,
            (Strings{"allow-listen", "allow-unlisten", "allow-emit", "allow-emit-to"}));
  EXPECT_EQ(manifest("core:path").default_set->members.front(), "allow-resolve-directory");
  // Both entries are checked by index, which fixes where each sits in the set's own order.
  const Strings& tray = manifest("core:tray").default_set->members;
  EXPECT_EQ(tray[3], "allow-set-icon");
  EXPECT_EQ(tray[9], "allow-set-icon-as-template");
  EXPECT_EQ(manifest("core:webview").default_set->members,
            (Strings{"allow-get-all-webviews", "allow-webview-position", "allow-webview-size",
                     "allow-internal-toggle-devtools"}));
  EXPECT_EQ(manifest("dialog").default_set->members,
            (Strings{"allow-ask", "allow-confirm", "allow-message", "allow-save", "allow-open"}));
  EXPECT_EQ(manifest("opener").default_set->members,
            (Strings{"allow-open-url", "allow-reveal-item-in-dir", "allow-default-urls"}));
  EXPECT_EQ(manifest("shell").default_set->members, Strings{"allow-open"});
  EXPECT_EQ(manifest("upload").default_set->members, (Strings{"allow-upload", "allow-download"}));

  // The window's default set: the queries and internal_toggle_maximize, nothing that changes a
  // window.
  const Strings& window = manifest("core:window").default_set->members;
  EXPECT_EQ(window.front(), "allow-get-all-windows");
  EXPECT_EQ(window.back(), "allow-internal-toggle-maximize");
  for (const char* absent : {"allow-toggle-maximize", "allow-set-title", "allow-set-theme",
                             "allow-center", "allow-close", "allow-create", "allow-destroy",
                             "allow-show", "allow-hide", "allow-start-dragging"})
    EXPECT_EQ(position(window, absent), -1) << absent;
  // This catches any setter, including ones the list above does not name.
  EXPECT_TRUE(std::none_of(window.begin(), window.end(),
                           [](const std::string& m) { return m.starts_with("allow-set-"); }));
}

TEST(Manifests, EverySetMemberIsFoundInItsManifest) {
  for (const auto& [key, m] : manifests()) {
    if (key == "core") continue;  // qualified references, checked above
    // Dereferences the default set without a check. CountsOfEveryManifest asserts that a default
    // set exists for each of the fifteen keys.
    std::vector<const trama::PermissionSet*> sets{&*m.default_set};
    for (const auto& [id, set] : m.sets) sets.push_back(&set);
    for (const trama::PermissionSet* set : sets)
      for (const std::string& member : set->members)
        EXPECT_TRUE(m.permissions.count(member) || m.sets.count(member))
            << key << ":" << set->identifier << " names " << member;
  }
  // A built-in plugin's default set holds allow permissions of its own commands only.
  for (const auto& [key, m] : manifests()) {
    // The prefix excludes the bare "core" key, whose members are qualified references.
    if (!key.starts_with("core:")) continue;
    EXPECT_EQ(m.default_set->description, "Default permissions for the plugin.") << key;
    for (const std::string& member : m.default_set->members) {
      EXPECT_TRUE(member.starts_with("allow-")) << key << " " << member;
      // Each member must be a permission that allows exactly one command, so a default set of a
      // built-in plugin never grants a scope-only permission.
      EXPECT_EQ(m.permissions.at(member).allowed_commands.size(), 1u) << key << " " << member;
    }
  }
}

// An allowed scope list, when present, must hold at least one entry. No permission has a denied
// scope list, and every permission has a description.
TEST(Manifests, NoScopeListIsPresentButEmptyAndNoneIsDenied) {
  std::size_t with_scopes = 0;
  for (const auto& [key, m] : manifests())
    for (const auto& [id, p] : m.permissions) {
      if (p.allowed_scopes) {
        EXPECT_FALSE(p.allowed_scopes->empty()) << key << ":" << id;
        ++with_scopes;
      }
      EXPECT_FALSE(p.denied_scopes) << key << ":" << id;
      EXPECT_TRUE(p.description) << key << ":" << id;
    }
  EXPECT_EQ(with_scopes, 76u);  // 75 path permissions of fs and the opener's default URLs
}

// The expected lengths include the trailing newlines, so descriptions must be kept byte for byte,
// blank lines included.
TEST(Manifests, DescriptionsWithTheirByteLengths) {
  struct Length {
    const char* key;
    std::size_t bytes;
    const char* ends_with;
  };
  for (const Length& l :
       {Length{"dialog", 145, "enabled.\n\n\n"}, Length{"opener", 181, "file explorer"},
        Length{"shell", 256, "links.\n"}, Length{"upload", 160, "default.\n\n"}}) {
    const std::string& d = manifest(l.key).default_set->description;
    EXPECT_EQ(d.size(), l.bytes) << l.key;
    EXPECT_TRUE(d.ends_with(l.ends_with)) << l.key;
  }
}

// This permission grants no command: it only adds URL scope entries that the opener's commands can
// use.
TEST(Manifests, OpenerDefaultUrlsGrantsAddressesAlone) {
  const Permission& urls = permission("opener", "allow-default-urls");
  EXPECT_EQ(urls.description,
            "This enables opening `mailto:`, `tel:`, `https://` and `http://` urls using their "
            "default application.");
  EXPECT_TRUE(urls.allowed_commands.empty());
  EXPECT_TRUE(urls.denied_commands.empty());
  ASSERT_TRUE(urls.allowed_scopes);
  EXPECT_FALSE(urls.denied_scopes);
  Strings values;
  // Each entry must be an object with a single "url" member, so an entry with an extra field fails
  // the size check.
  for (const auto& entry : *urls.allowed_scopes) {
    // The URL form of the opener's schema: a "url" text and nothing else.
    ASSERT_TRUE(entry.is_object());
    EXPECT_EQ(entry.size(), 1u);
    values.push_back(entry.at("url").get<std::string>());
  }
  EXPECT_EQ(values, (Strings{"mailto:*", "tel:*", "http://*", "https://*"}));
  // An identifier is unique within its manifest only.
  EXPECT_EQ(permission("dialog", "allow-open").allowed_commands, Strings{"open"});
  EXPECT_EQ(permission("shell", "allow-open").allowed_commands, Strings{"open"});
  EXPECT_NE(permission("dialog", "allow-open").description, std::nullopt);
}

TEST(Manifests, ScopeSchemasOfOpenerAndShell) {
  const nlohmann::json& opener = *manifest("opener").scope_schema;
  const nlohmann::json& shell = *manifest("shell").scope_schema;
  // nlohmann::json keeps object members in a sorted std::map by default, so items() yields keys
  // alphabetically, with "$schema" before the letters.
  for (const nlohmann::json* schema : {&opener, &shell}) {
    Strings keys;
    for (const auto& [key, value] : schema->items()) keys.push_back(key);
    EXPECT_EQ(keys, (Strings{"$schema", "anyOf", "definitions", "description", "title"}));
    const std::string meta = schema->at("$schema");
    EXPECT_EQ(meta.size(), 39u);
    EXPECT_TRUE(meta.ends_with("/draft-07/schema#"));
    EXPECT_EQ(schema->at("anyOf").size(), 2u);
  }
  EXPECT_EQ(opener.at("title"), "OpenerScopeEntry");
  EXPECT_EQ(shell.at("title"), "ShellScopeEntry");

  // The first anyOf branch is the URL form and the second is the path form; each requires only its
  // own key.
  const auto& url_form = opener.at("anyOf")[0];
  const auto& path_form = opener.at("anyOf")[1];
  EXPECT_EQ(url_form.at("required"), nlohmann::json::array({"url"}));
  EXPECT_EQ(path_form.at("required"), nlohmann::json::array({"path"}));
  EXPECT_EQ(url_form.at("properties").at("app").at("allOf")[0].at("$ref"),
            "#/definitions/Application");
  EXPECT_EQ(opener.at("definitions").at("Application").at("anyOf").size(), 3u);

  // The shell schema's first branch is a command entry and its second is a sidecar entry, told
  // apart by their required keys.
  const auto& command_form = shell.at("anyOf")[0];
  const auto& sidecar_form = shell.at("anyOf")[1];
  EXPECT_EQ(command_form.at("additionalProperties"), false);
  EXPECT_EQ(command_form.at("required"), nlohmann::json::array({"cmd", "name"}));
  EXPECT_EQ(sidecar_form.at("required"), nlohmann::json::array({"name", "sidecar"}));
  EXPECT_EQ(sidecar_form.at("properties").at("sidecar").at("type"), "boolean");
  const auto& arg = shell.at("definitions").at("ShellScopeEntryAllowedArg").at("anyOf")[1];
  EXPECT_EQ(arg.at("properties").at("raw").at("default"), false);
  EXPECT_EQ(arg.at("required"), nlohmann::json::array({"validator"}));
  EXPECT_EQ(shell.at("definitions")
                .at("ShellScopeEntryAllowedArgs")
                .at("anyOf")[1]
                .at("items")
                .at("$ref"),
            "#/definitions/ShellScopeEntryAllowedArg");

  // The texts of the two schemas with their byte lengths.
  struct Text {
    const char* name;
    std::string text;
    std::size_t bytes;
  };
  const auto& cmd_props = command_form.at("properties");
  // Each text is checked by byte length alone, and a failure prints the text with its short name.
  for (const Text& t : {
           Text{"U", url_form.at("properties").at("url").at("description"), 405},
           Text{"P", path_form.at("properties").at("path").at("description"), 449},
           Text{"C", cmd_props.at("cmd").at("description"), 380},
           Text{"N", cmd_props.at("name").at("description"), 161},
           Text{"R", arg.at("properties").at("raw").at("description"), 312},
           Text{"V", arg.at("properties").at("validator").at("description"), 409},
           Text{"A", shell.at("definitions").at("ShellScopeEntryAllowedArgs").at("description"),
                323},
       })
    EXPECT_EQ(t.text.size(), t.bytes) << "text " << t.name << ": " << t.text;

  // U and V are paragraphs separated by one empty line: six and four of them.
  const auto paragraphs = [](const std::string& text) {
    // Counts one paragraph plus one per "\n\n", with each search starting just past the last
    // match: "a\n\nb" gives 2. A run of three newlines counts once, because the search resumes at
    // the third newline alone.
    std::size_t count = 1;
    for (std::size_t at = text.find("\n\n"); at != std::string::npos;
         at = text.find("\n\n", at + 2))
      ++count;
    return count;
  };
  EXPECT_EQ(paragraphs(url_form.at("properties").at("url").at("description")), 6u);
  EXPECT_EQ(paragraphs(arg.at("properties").at("validator").at("description")), 4u);

  // Only P names `$APP`: C lists the same variables without it.
  const std::string p = path_form.at("properties").at("path").at("description");
  const std::string c = cmd_props.at("cmd").at("description");
  EXPECT_NE(p.find("`$APP`, "), std::string::npos);
  EXPECT_EQ(c.find("`$APP`"), std::string::npos);
  // The two backtick counts differ by 2, which is the one pair around `$APP` that P has and C
  // lacks.
  EXPECT_EQ(std::count(p.begin(), p.end(), '`'), 50);
  EXPECT_EQ(std::count(c.begin(), c.end(), '`'), 48);
  EXPECT_TRUE(c.ends_with("`$APPCACHE`, `$APPLOG`."));
}

}  // namespace
