// The program's access list: what its capability file resolves to, as the context carries it.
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

// The program's own grants, as the build resolves them and as the context carries them.
const trama::AccessAuthority& authority() {
  // This static local builds the context once, on first use, and every test in the binary shares
  // it; the returned reference stays valid to the end.
  static const trama::AppContext context = varneler_lib::build_app_context();
  return context.authority;
}

TEST(AccessList, TheContextCarriesWhatTheCapabilityFileResolvesTo) {
  // The path comes from the PENDREL_CAPABILITY_FILE macro; if the file cannot be opened, the test
  // stops here.
  std::ifstream in(PENDREL_CAPABILITY_FILE);
  ASSERT_TRUE(in);
  // Resolving the file afresh against all manifests gives an expectation that does not depend on
  // the context's authority.
  auto access = resolve_capability(trama::manifests::all(), json::parse(in));
  ASSERT_TRUE(access) << access.error().message;
  const ResolvedAccess& resolved = access.value();
  // Compares the key sets, the grant count per key and, for each grant in order, the window
  // patterns, reading each compiled Glob back as its pattern text.
  const auto same = [](const trama::acl_build::ResolvedCommands& expected,
                       const trama::CommandGrants& got) {
    // An ASSERT here returns only from the lambda, so a mismatch in allowed still lets the denied
    // comparison run.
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
  // Scopes and the manifest map are compared as whole values.
  EXPECT_EQ(authority().command_scopes(), resolved.command_scopes);
  EXPECT_EQ(authority().global_scopes(), resolved.global_scopes);
  EXPECT_EQ(authority().manifests(), trama::manifests::all());
}

TEST(AccessList, TheProgramsOwnPagesMayCallTheseCommands) {
  const trama::CommandGrants& allowed = authority().allowed();
  std::size_t total = 0;
  std::map<std::string, std::size_t> several, per_plugin;
  // Every grant must be exactly this: no scope key, the single window pattern "main", no webview
  // patterns and no remote origin.
  const trama::CommandGrant expected{std::nullopt, {trama::Glob::compile("main").value()}, {}, {}};
  for (const auto& [key, grants] : allowed) {
    total += grants.size();
    // several keeps only the keys that are granted more than once.
    if (grants.size() > 1) several[key] = grants.size();
    ASSERT_TRUE(key.starts_with("plugin:") && key.find('|') != std::string::npos) << key;
    // Seven characters skip "plugin:", and the length runs to the first '|', so
    // "plugin:fs|read_dir" counts under "fs".
    ++per_plugin[key.substr(7, key.find('|') - 7)];
    for (const trama::CommandGrant& grant : grants) EXPECT_EQ(grant, expected) << key;
  }
  // Worked check: the fourteen keys in several carry 24 grants beyond their first, and 119 keys
  // plus 24 gives 143. The per-plugin counts also add up to 119.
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
  // Application commands such as close_splashscreen never appear here, nor does a key that keeps
  // the "core:" prefix.
  for (const char* key :
       {"plugin:upload|upload", "plugin:shell|execute", "plugin:opener|open_path",
        "plugin:window|toggle_maximize", "plugin:window|set_title", "plugin:app|app_hide",
        "plugin:webview|print", "plugin:core:app|name", "close_splashscreen"})
    EXPECT_EQ(allowed.count(key), 0u) << key;
  // The capability grants no deny permissions and no per-command scopes.
  EXPECT_TRUE(authority().denied().empty());
  EXPECT_TRUE(authority().command_scopes().empty());
}

TEST(AccessList, GlobalScopesOfFsAndOpenerInGrantOrder) {
  // Each allow value must be an object with one member; at throws if the named member is missing.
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
  // "$APPLOCALDATA" comes twice because duplicates survive in grant order.
  EXPECT_EQ(paths(scopes.at("fs"), "path"), (Strings{"$RESOURCE", "$RESOURCE/**", "$APPLOCALDATA",
                                                     "$APPLOCALDATA/**", "$APPLOCALDATA"}));
  EXPECT_EQ(paths(scopes.at("opener"), "url"),
            (Strings{"mailto:*", "tel:*", "http://*", "https://*"}));
  EXPECT_TRUE(scopes.at("fs").deny.empty());
  EXPECT_TRUE(scopes.at("opener").deny.empty());
}

TEST(AccessAuthority, AdmitsThePagesOfWindowMainOnly) {
  // A default-constructed origin is local.
  const trama::CallOrigin local;
  const auto admitted =
      authority().admitting_entries("plugin:fs|read_text_file", "main", "main", local);
  ASSERT_TRUE(admitted);
  // Four entries match the four grants of this key counted above, and none of them is scoped.
  EXPECT_EQ(admitted->size(), 4u);
  for (const auto& grant : *admitted) EXPECT_FALSE(grant.scope_key);
  EXPECT_TRUE(authority().admitting_entries("plugin:opener|open_url", "main", "main", local));
  EXPECT_FALSE(authority().admitting_entries("plugin:upload|upload", "main", "main", local));
  EXPECT_FALSE(authority().admitting_entries("plugin:fs|read_text_file", "other", "other", local));
  // Label matching is case-sensitive.
  EXPECT_FALSE(authority().admitting_entries("plugin:fs|read_text_file", "Main", "Main", local));
  const trama::CallOrigin remote{trama::Origin::Kind::remote, "https://example.org/"};
  // No grant names a remote origin, so a remote page is refused even in window main.
  EXPECT_FALSE(authority().admitting_entries("plugin:fs|read_text_file", "main", "main", remote));
  EXPECT_FALSE(authority().has_app_manifest());
}

}  // namespace
