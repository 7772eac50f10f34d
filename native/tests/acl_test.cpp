/*
 * Checks how capability documents resolve into grants and how an access authority admits calls. A
 * small hand-built manifest map drives resolve_capability through nested sets, scopes, a deny and
 * broken references, and each refusal is matched by a message fragment. The program's own context,
 * built once through build_app_context and held in a static local, is then compared with a fresh
 * resolution of its capability file and with expected key counts. A hand-made authority finally
 * shows that denied keys win and that each grant is matched on its own.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "acl_resolve.hpp"
#include "context/context.hpp"
#include "trama/manifests.hpp"

namespace {

using nlohmann::json;
using trama::acl_build::resolve_capability;
using trama::acl_build::ResolvedAccess;
using Strings = std::vector<std::string>;

// A small manifest map: a core set of qualified references, a core plugin, and a plugin with
// a set of sets, scope permissions and a deny permission.
trama::ManifestMap fixture() {
  // The keys are the manifest names that prefix permission references, as in "files:read-home".
  trama::ManifestMap map;
  trama::PermissionManifest core;
  core.default_set = trama::PermissionSet{"default", "core", {"core:clock:default"}};
  map["core"] = core;
  // Its default set holds only allow-now. So "core:default", through "core:clock:default", grants
  // plugin:clock|now and leaves set_time ungranted.
  map["core:clock"] =
      trama::command_permission_manifest(std::vector<std::string_view>{"now", "set_time"}, "clock",
                                         std::vector<std::string_view>{"allow-now"});

  trama::PermissionManifest files;
  // Supplies the allow- and deny- permissions for read and write that the sets below name.
  trama::add_command_permissions(files, {"read", "write"});
  trama::Permission home;
  home.identifier = "scope-home";
  home.description = "home";
  // Each scope value is an object with one "path" member, and both values are appended whenever
  // scope-home is granted.
  home.allowed_scopes = std::vector<trama::ScopeValue>{{{"path", "$HOME"}}, {{"path", "$HOME/**"}}};
  files.permissions["scope-home"] = home;
  trama::Permission secrets;
  secrets.identifier = "scope-secrets";
  secrets.description = "secrets";
  // Carries only denied scopes, which fill the plugin's deny list.
  secrets.denied_scopes = std::vector<trama::ScopeValue>{{{"path", "$HOME/.ssh/**"}}};
  files.permissions["scope-secrets"] = secrets;
  files.sets["read-home"] = {"read-home", "read home", {"allow-read", "scope-home"}};
  // Nests read-home, so read is also reached through this set.
  files.sets["everything"] = {
      "everything", "all", {"read-home", "allow-write", "deny-write", "scope-secrets"}};
  // allow-nothing exists in no manifest, so resolving this set fails and the error names it as a
  // member.
  files.sets["broken"] = {"broken", "names a missing member", {"allow-read", "allow-nothing"}};
  files.sets["loop"] = {"loop", "includes itself", {"allow-read", "loop"}};
  files.default_set = trama::PermissionSet{"default", "files", {"read-home"}};
  map["files"] = files;
  // With no default set, "bare:default" cannot resolve.
  map["bare"] = trama::PermissionManifest{};  // no default set
  return map;
}

// Builds a capability with identifier "test"; the windows default to the single pattern "main".
json capability(Strings permissions, json windows = json::array({"main"})) {
  return {{"identifier", "test"}, {"windows", windows}, {"permissions", permissions}};
}

// Counts a key's grants, giving 0 rather than throwing when the key is absent.
std::size_t entries(const trama::acl_build::ResolvedCommands& commands, const std::string& key) {
  const auto found = commands.find(key);
  return found == commands.end() ? 0 : found->second.size();
}

TEST(AclResolve, ExpandsSetsInOrderAndKeepsOneEntryPerGrant) {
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
  // The three keys are plugin:clock|now, plugin:files|read and plugin:files|write.
  EXPECT_EQ(a.allowed.size(), 3u);
  // Each grant carries the capability's window patterns, uncompiled, in the order given.
  EXPECT_EQ(a.allowed.at("plugin:files|read")[0].window_patterns, (Strings{"main", "tool-*"}));
  // A granted deny permission fills the denied list.
  EXPECT_EQ(entries(a.denied, "plugin:files|write"), 1u);
  EXPECT_EQ(a.denied.size(), 1u);
  // Scope entries join the plugin's global scope in grant order, duplicates kept.
  ASSERT_EQ(a.global_scopes.size(), 1u);
  const trama::ScopeEntries& scope = a.global_scopes.at("files");
  // scope-home is reached through files:default and again through files:everything, hence its two
  // paths appear twice; files:allow-read adds none.
  EXPECT_EQ(scope.allow, (std::vector<trama::ScopeValue>{{{"path", "$HOME"}},
                                                         {{"path", "$HOME/**"}},
                                                         {{"path", "$HOME"}},
                                                         {{"path", "$HOME/**"}}}));
  EXPECT_EQ(scope.deny, (std::vector<trama::ScopeValue>{{{"path", "$HOME/.ssh/**"}}}));
  // Nothing here yields per-command scopes.
  EXPECT_TRUE(a.command_scopes.empty());
}

TEST(AclResolve, RefusesWhatItCannotResolveNamingIt) {
  // Each case pairs an input with a fragment that the error message must contain.
  struct Bad {
    json capability;
    const char* message;
  };
  for (const Bad& bad : {
           // The cases include a manifest name that differs only in case ("Files"), a reference
           // with no permission name ("files:"), an empty window list and an unclosed glob
           // bracket.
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
    // Calling fixture() for each case hands each case its own map.
    auto access = resolve_capability(fixture(), bad.capability);
    ASSERT_FALSE(access) << bad.capability.dump();
    // This is a substring search, so the fragment may sit inside a longer message.
    EXPECT_NE(access.error().message.find(bad.message), std::string::npos)
        << "got: " << access.error().message;
  }
}

// The program's own grants, as the build resolves them and as the context carries them.
const trama::AccessAuthority& authority() {
  // A function-local static: the context is built on the first call, and the same authority serves
  // each later test.
  static const trama::AppContext context = varneler_lib::build_app_context();
  return context.authority;
}

TEST(AccessList, TheContextCarriesWhatTheCapabilityFileResolvesTo) {
  // The build supplies the file's path through the PENDREL_CAPABILITY_FILE macro.
  std::ifstream in(PENDREL_CAPABILITY_FILE);
  ASSERT_TRUE(in);
  // This resolution does not depend on the context, so it serves as the expectation.
  auto access = resolve_capability(trama::manifests::all(), json::parse(in));
  ASSERT_TRUE(access) << access.error().message;
  const ResolvedAccess& resolved = access.value();
  // Matches keys, per-key grant counts and each grant's window patterns in order; compiled globs
  // are compared through their pattern text.
  const auto same = [](const trama::acl_build::ResolvedCommands& expected,
                       const trama::CommandGrants& got) {
    // A failed ASSERT leaves only this lambda, so the following comparison still runs.
    ASSERT_EQ(got.size(), expected.size());
    for (const auto& [key, grants] : expected) {
      ASSERT_EQ(got.count(key), 1u) << key;
      ASSERT_EQ(got.find(key)->second.size(), grants.size()) << key;
      for (std::size_t i = 0; i < grants.size(); ++i) {
        Strings patterns;
        for (const trama::Glob& g : got.find(key)->second[i].window_patterns)
          patterns.push_back(g.pattern());
        EXPECT_EQ(patterns, grants[i].window_patterns) << key;
      }
    }
  };
  same(resolved.allowed, authority().allowed());
  same(resolved.denied, authority().denied());
  EXPECT_EQ(authority().command_scopes(), resolved.command_scopes);
  EXPECT_EQ(authority().global_scopes(), resolved.global_scopes);
  EXPECT_EQ(authority().manifests(), trama::manifests::all());
}

TEST(AccessList, TheProgramsOwnPagesMayCallTheseCommands) {
  const trama::CommandGrants& allowed = authority().allowed();
  std::size_t total = 0;
  std::map<std::string, std::size_t> several, per_plugin;
  // The only grant shape allowed: unscoped, window "main" alone, no webview patterns and no remote
  // origin.
  const trama::CommandGrant expected{std::nullopt, {trama::Glob::compile("main").value()}, {}, {}};
  for (const auto& [key, grants] : allowed) {
    total += grants.size();
    if (grants.size() > 1) several[key] = grants.size();
    ASSERT_TRUE(key.starts_with("plugin:") && key.find('|') != std::string::npos) << key;
    // Offset 7 is the length of "plugin:", so "plugin:path|resolve_directory" yields "path".
    ++per_plugin[key.substr(7, key.find('|') - 7)];
    for (const trama::CommandGrant& grant : grants) EXPECT_EQ(grant, expected) << key;
  }
  // Arithmetic tie: the extra grants in several sum to 24, 119 + 24 = 143, and the per-plugin
  // counts total 119.
  EXPECT_EQ(allowed.size(), 119u);
  EXPECT_EQ(total, 143u);
  EXPECT_EQ(several, (std::map<std::string, std::size_t>{
                         {"plugin:dialog|save", 2},
                         {"plugin:fs|exists", 4},
                         {"plugin:fs|fstat", 2},
                         {"plugin:fs|lstat", 2},
                         {"plugin:fs|mkdir", 3},
                         {"plugin:fs|read_dir", 4},
                         {"plugin:fs|read_file", 3},
                         {"plugin:fs|read_text_file", 4},
                         {"plugin:fs|read_text_file_lines", 3},
                         {"plugin:fs|read_text_file_lines_next", 3},
                         {"plugin:fs|scope-app-index", 2},
                         {"plugin:fs|scope-app-recursive", 2},
                         {"plugin:fs|stat", 2},
                         {"plugin:fs|write_text_file", 2},
                     }));
  EXPECT_EQ(per_plugin, (std::map<std::string, std::size_t>{{"app", 3},
                                                            {"dialog", 5},
                                                            {"event", 4},
                                                            {"fs", 27},
                                                            {"image", 5},
                                                            {"menu", 22},
                                                            {"opener", 2},
                                                            {"path", 8},
                                                            {"resources", 1},
                                                            {"shell", 1},
                                                            {"tray", 11},
                                                            {"upload", 1},
                                                            {"webview", 4},
                                                            {"window", 25}}));
  for (const char* key :
       {"plugin:path|resolve_directory", "plugin:shell|open", "plugin:dialog|message",
        "plugin:dialog|confirm", "plugin:app|trama_version", "plugin:upload|download",
        "plugin:opener|open_url", "plugin:opener|reveal_item_in_dir",
        "plugin:window|internal_toggle_maximize", "plugin:fs|ftruncate"})
    EXPECT_EQ(allowed.count(key), 1u) << key;
  // The absent keys include the application's own command and a "core:"-prefixed name.
  for (const char* key :
       {"plugin:upload|upload", "plugin:shell|execute", "plugin:opener|open_path",
        "plugin:window|toggle_maximize", "plugin:window|set_title", "plugin:app|app_hide",
        "plugin:webview|print", "plugin:core:app|name", "close_splashscreen"})
    EXPECT_EQ(allowed.count(key), 0u) << key;
  // The file grants neither deny permissions nor per-command scopes.
  EXPECT_TRUE(authority().denied().empty());
  EXPECT_TRUE(authority().command_scopes().empty());
}

TEST(AccessList, GlobalScopesOfFsAndOpenerInGrantOrder) {
  // Collects the named member of each allow value, each of which is expected to hold exactly one
  // member.
  const auto paths = [](const trama::ScopeEntries& entries, const char* member) {
    Strings out;
    for (const auto& value : entries.allow) {
      EXPECT_EQ(value.size(), 1u);
      out.push_back(value.at(member).get<std::string>());
    }
    return out;
  };
  const trama::GlobalScopes& scopes = authority().global_scopes();
  ASSERT_EQ(scopes.size(), 2u);
  // The repeated "$APPLOCALDATA" shows that duplicates are kept in grant order.
  EXPECT_EQ(paths(scopes.at("fs"), "path"), (Strings{"$RESOURCE", "$RESOURCE/**", "$APPLOCALDATA",
                                                     "$APPLOCALDATA/**", "$APPLOCALDATA"}));
  EXPECT_EQ(paths(scopes.at("opener"), "url"),
            (Strings{"mailto:*", "tel:*", "http://*", "https://*"}));
  EXPECT_TRUE(scopes.at("fs").deny.empty());
  EXPECT_TRUE(scopes.at("opener").deny.empty());
}

TEST(AccessAuthority, AdmitsThePagesOfWindowMainOnly) {
  const trama::CallOrigin local;
  const auto admitted =
      authority().admitting_entries("plugin:fs|read_text_file", "main", "main", local);
  ASSERT_TRUE(admitted);
  // These are the four grants of this key, and none carries a scope key.
  EXPECT_EQ(admitted->size(), 4u);
  for (const auto& grant : *admitted) EXPECT_FALSE(grant.scope_key);
  EXPECT_TRUE(authority().admitting_entries("plugin:opener|open_url", "main", "main", local));
  EXPECT_FALSE(authority().admitting_entries("plugin:upload|upload", "main", "main", local));
  EXPECT_FALSE(authority().admitting_entries("plugin:fs|read_text_file", "other", "other", local));
  // Window labels are matched case-sensitively.
  EXPECT_FALSE(authority().admitting_entries("plugin:fs|read_text_file", "Main", "Main", local));
  const trama::CallOrigin remote{trama::Origin::Kind::remote, "https://example.org/"};
  // No grant carries a remote origin, so remote pages are refused even from window main.
  EXPECT_FALSE(authority().admitting_entries("plugin:fs|read_text_file", "main", "main", remote));
  EXPECT_FALSE(authority().has_app_manifest());
}

TEST(AccessAuthority, DeniedKeysWinAndEachEntryIsTestedOnItsOwn) {
  const auto glob = [](const char* p) { return trama::Glob::compile(p).value(); };
  // Grant 1 matches windows tool-*, grant 2 matches only webview panel, and grant 3 matches any
  // window but only remote pages that fit its origin pattern.
  const trama::CommandGrant by_window{1, {glob("tool-*")}, {}, {}};
  const trama::CommandGrant by_webview{2, {}, {glob("panel")}, {}};
  const trama::CommandGrant remote{
      3, {glob("*")}, {}, {trama::Origin::Kind::remote, {glob("https://*.example.org/*")}}};
  trama::CommandGrants allowed{{"plugin:x|run", {by_window, by_webview, remote}},
                               {"plugin:x|stop", {by_window}}};
  // stop is denied with the same grant that allows it.
  trama::CommandGrants denied{{"plugin:x|stop", {by_window}}};
  trama::ManifestMap manifests;
  // An "__app-acl__" manifest is what makes has_app_manifest true below.
  manifests["__app-acl__"] = {};
  const auto a = trama::new_access_authority(manifests, allowed, denied, {}, {});

  // nullopt gives an empty list; otherwise the result is the scope keys in entry order, and each
  // grant here has one.
  const auto keys_of = [](const std::optional<std::vector<trama::CommandGrant>>& grants) {
    std::vector<std::uint64_t> keys;
    if (grants)
      for (const auto& g : *grants) keys.push_back(*g.scope_key);
    return keys;
  };
  const trama::CallOrigin local;
  const trama::CallOrigin from_site{trama::Origin::Kind::remote, "https://docs.example.org/a"};
  EXPECT_EQ(keys_of(a.admitting_entries("plugin:x|run", "tool-1", "tool-1", local)),
            (std::vector<std::uint64_t>{1}));
  // Window tool-1 matches grant 1 and webview panel matches grant 2, so both are admitted in
  // order.
  EXPECT_EQ(keys_of(a.admitting_entries("plugin:x|run", "tool-1", "panel", local)),
            (std::vector<std::uint64_t>{1, 2}));
  // A remote page passes only grant 3. Grant 2 carries no remote origin, so the panel webview
  // alone no longer admits the call.
  EXPECT_EQ(keys_of(a.admitting_entries("plugin:x|run", "main", "panel", from_site)),
            (std::vector<std::uint64_t>{3}));
  // The .com page fails the origin pattern, which leaves no entry.
  EXPECT_FALSE(a.admitting_entries("plugin:x|run", "main", "main",
                                   {trama::Origin::Kind::remote, "https://example.com/"}));
  // Denial wins even though grant 1 would admit window tool-1.
  EXPECT_FALSE(a.admitting_entries("plugin:x|stop", "tool-1", "tool-1", local));
  EXPECT_TRUE(a.has_app_manifest());
  EXPECT_EQ(a.allowed(), allowed);
  EXPECT_EQ(a.denied(), denied);
}

}  // namespace
