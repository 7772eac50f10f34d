/*
 * Tests that resolve_capability expands a capability's permission references against a manifest
 * map into allowed and denied command entries and per-plugin scopes. It also checks that unknown
 * or malformed references are refused with messages naming them. A further test builds an access
 * authority directly from grant lists. It checks which entries admit a call by window, webview and
 * origin, and that denied keys take precedence.
 */
#include <gtest/gtest.h>

#include "acl_resolve.hpp"
#include "trama/manifests.hpp"

namespace {

using nlohmann::json;
using trama::acl_build::resolve_capability;
using trama::acl_build::ResolvedAccess;
using Strings = std::vector<std::string>;

// A small manifest map: a core set of qualified references, a core plugin, and a plugin with
// a set of sets, scope permissions and a deny permission.
trama::ManifestMap fixture() {
  trama::ManifestMap map;
  trama::PermissionManifest core;
  // Core's default set holds a qualified reference, which must resolve through the "core:clock"
  // manifest below.
  core.default_set = trama::PermissionSet{"default", "core", {"core:clock:default"}};
  map["core"] = core;
  // The clock manifest has two commands, but its default set holds only allow-now. That is why
  // set_time gets no entry in the first test.
  map["core:clock"] =
      trama::command_permission_manifest(std::vector<std::string_view>{"now", "set_time"}, "clock",
                                         std::vector<std::string_view>{"allow-now"});

  trama::PermissionManifest files;
  // Read and write get their command permissions here; the sets below refer to them as allow-read,
  // allow-write and deny-write.
  trama::add_command_permissions(files, {"read", "write"});
  trama::Permission home;
  home.identifier = "scope-home";
  home.description = "home";
  // Two allowed scope values. Granted twice in the first test, they appear four times in the
  // resolved scope.
  home.allowed_scopes = std::vector<trama::ScopeValue>{{{"path", "$HOME"}}, {{"path", "$HOME/**"}}};
  files.permissions["scope-home"] = home;
  trama::Permission secrets;
  secrets.identifier = "scope-secrets";
  secrets.description = "secrets";
  secrets.denied_scopes = std::vector<trama::ScopeValue>{{{"path", "$HOME/.ssh/**"}}};
  files.permissions["scope-secrets"] = secrets;
  files.sets["read-home"] = {"read-home", "read home", {"allow-read", "scope-home"}};
  files.sets["everything"] = {
      "everything", "all", {"read-home", "allow-write", "deny-write", "scope-secrets"}};
  // allow-nothing names no permission, so resolving broken must fail and name this member.
  files.sets["broken"] = {"broken", "names a missing member", {"allow-read", "allow-nothing"}};
  // A set that includes itself must be reported rather than expanded without end.
  files.sets["loop"] = {"loop", "includes itself", {"allow-read", "loop"}};
  files.default_set = trama::PermissionSet{"default", "files", {"read-home"}};
  map["files"] = files;
  // Without a default set, the reference "bare:default" is an error.
  map["bare"] = trama::PermissionManifest{};  // no default set
  return map;
}

// Builds the capability JSON; the window list defaults to the single pattern main.
json capability(Strings permissions, json windows = json::array({"main"})) {
  return {{"identifier", "test"}, {"windows", windows}, {"permissions", permissions}};
}

// Counts the grant entries for a command key. A missing key counts as zero, so a test can assert
// that a command was not granted.
std::size_t entries(const trama::acl_build::ResolvedCommands& commands, const std::string& key) {
  const auto found = commands.find(key);
  return found == commands.end() ? 0 : found->second.size();
}

TEST(AclResolve, ExpandsSetsInOrderAndKeepsOneEntryPerGrant) {
  // Four references: the core default, the files default, the everything set and allow-read on its
  // own.
  auto access = resolve_capability(fixture(), capability({"core:default", "files:default",
                                                          "files:everything", "files:allow-read"},
                                                         json::array({"main", "tool-*"})));
  ASSERT_TRUE(access) << access.error().message;
  const ResolvedAccess& a = access.value();
  // Built-in plugins are called without "core:".
  EXPECT_EQ(entries(a.allowed, "plugin:clock|now"), 1u);
  EXPECT_EQ(entries(a.allowed, "plugin:clock|set_time"), 0u);
  // The default set, the set of sets and the permission itself: three grants of read.
  EXPECT_EQ(entries(a.allowed, "plugin:files|read"), 3u);
  EXPECT_EQ(entries(a.allowed, "plugin:files|write"), 1u);
  // Exactly three keys are allowed: clock now, files read and files write.
  EXPECT_EQ(a.allowed.size(), 3u);
  // Each entry carries the capability's window patterns unchanged and in order.
  EXPECT_EQ(a.allowed.at("plugin:files|read")[0].window_patterns, (Strings{"main", "tool-*"}));
  // A granted deny permission fills the denied list.
  EXPECT_EQ(entries(a.denied, "plugin:files|write"), 1u);
  EXPECT_EQ(a.denied.size(), 1u);
  // Scope entries join the plugin's global scope in grant order, duplicates kept.
  ASSERT_EQ(a.global_scopes.size(), 1u);
  const trama::ScopeEntries& scope = a.global_scopes.at("files");
  EXPECT_EQ(scope.allow, (std::vector<trama::ScopeValue>{{{"path", "$HOME"}},
                                                         {{"path", "$HOME/**"}},
                                                         {{"path", "$HOME"}},
                                                         {{"path", "$HOME/**"}}}));
  EXPECT_EQ(scope.deny, (std::vector<trama::ScopeValue>{{{"path", "$HOME/.ssh/**"}}}));
  EXPECT_TRUE(a.command_scopes.empty());
}

TEST(AclResolve, RefusesWhatItCannotResolveNamingIt) {
  struct Bad {
    json capability;
    const char* message;
  };
  for (const Bad& bad : {
           // The cases cover an unknown manifest, permission or set member, and a manifest name in
           // the wrong case. They also cover a missing default set, a self-including set, and
           // references without a colon or without a name. The rest are an empty or wrongly typed
           // list, a bad glob, an unknown key and a capability that is not an object.
           Bad{capability({"nothing:default"}),
               "unknown permission manifest \"nothing\" in \"nothing:default\""},
           Bad{capability({"files:allow-delete"}),
               "unknown permission or set \"files:allow-delete\""},
           Bad{capability({"files:broken"}),
               "unknown permission or set \"files:allow-nothing\" (a member of \"files:broken\")"},
           Bad{capability({"Files:default"}), "unknown permission manifest \"Files\""},
           Bad{capability({"bare:default"}), "manifest \"bare\" has no default set"},
           Bad{capability({"files:loop"}), "set \"files:loop\" includes itself"},
           Bad{capability({"allow-read"}), "\"allow-read\" is not of the form"},
           Bad{capability({"files:"}), "\"files:\" is not of the form"},
           Bad{capability({}), "\"permissions\" must be a non-empty list of texts"},
           Bad{capability({"files:default"}, json::array()),
               "\"windows\" must be a non-empty list"},
           Bad{capability({"files:default"}, json::array({"[main"})),
               "invalid glob pattern \"[main\""},
           Bad{json{{"windows", {"main"}}, {"permissions", {"files:default", 3}}},
               "holds 3, not a text"},
           Bad{json{{"windows", {"main"}}, {"permissions", {"files:default"}}, {"remote", true}},
               "unknown key \"remote\""},
           Bad{json::array(), "not a JSON object"},
       }) {
    // A fresh fixture for each case keeps one case from affecting the next.
    auto access = resolve_capability(fixture(), bad.capability);
    ASSERT_FALSE(access) << bad.capability.dump();
    // Only containment is checked, so a message may carry more context than the expected text.
    EXPECT_NE(access.error().message.find(bad.message), std::string::npos)
        << "got: " << access.error().message;
  }
}

TEST(AccessAuthority, DeniedKeysWinAndEachEntryIsTestedOnItsOwn) {
  // value() is taken directly because these literal patterns are expected to compile.
  const auto glob = [](const char* p) { return trama::Glob::compile(p).value(); };
  // The first field serves here as an identifier that keys_of reads back, to tell which entries
  // admitted a call.
  const trama::CommandGrant by_window{1, {glob("tool-*")}, {}, {}};
  const trama::CommandGrant by_webview{2, {}, {glob("panel")}, {}};
  // Admits any window, but only remote callers whose address matches the site pattern.
  const trama::CommandGrant remote{
      3, {glob("*")}, {}, {trama::Origin::Kind::remote, {glob("https://*.example.org/*")}}};
  trama::CommandGrants allowed{{"plugin:x|run", {by_window, by_webview, remote}},
                               {"plugin:x|stop", {by_window}}};
  // stop is both allowed and denied for tool windows; the denial must win.
  trama::CommandGrants denied{{"plugin:x|stop", {by_window}}};
  trama::ManifestMap manifests;
  // An empty entry under this key is enough for has_app_manifest to report true.
  manifests["__app-acl__"] = {};
  const auto a = trama::new_access_authority(manifests, allowed, denied, {}, {});

  const auto keys_of = [](const std::optional<std::vector<trama::CommandGrant>>& grants) {
    std::vector<std::uint64_t> keys;
    if (grants)
      for (const auto& g : *grants) keys.push_back(*g.scope_key);
    return keys;
  };
  // A default CallOrigin is used as a local page call.
  const trama::CallOrigin local;
  const trama::CallOrigin from_site{trama::Origin::Kind::remote, "https://docs.example.org/a"};
  // With window and webview both tool-1, only the window grant matches: the webview grant wants
  // panel, and the remote grant wants a remote origin.
  EXPECT_EQ(keys_of(a.admitting_entries("plugin:x|run", "tool-1", "tool-1", local)),
            (std::vector<std::uint64_t>{1}));
  // With webview panel, both the window grant and the webview grant admit, returned in grant
  // order.
  EXPECT_EQ(keys_of(a.admitting_entries("plugin:x|run", "tool-1", "panel", local)),
            (std::vector<std::uint64_t>{1, 2}));
  // From a matching remote site, only entry 3 admits; the window and webview grants do not admit
  // this remote origin.
  EXPECT_EQ(keys_of(a.admitting_entries("plugin:x|run", "main", "panel", from_site)),
            (std::vector<std::uint64_t>{3}));
  // A remote address outside the site pattern admits nothing, so the result is empty.
  EXPECT_FALSE(a.admitting_entries("plugin:x|run", "main", "main",
                                   {trama::Origin::Kind::remote, "https://example.com/"}));
  // Denied keys win: stop from tool-1 is refused even though an allowed entry matches.
  EXPECT_FALSE(a.admitting_entries("plugin:x|stop", "tool-1", "tool-1", local));
  EXPECT_TRUE(a.has_app_manifest());
  EXPECT_EQ(a.allowed(), allowed);
  EXPECT_EQ(a.denied(), denied);
}

}  // namespace
