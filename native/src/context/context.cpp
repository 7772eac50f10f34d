/*
 * Builds the program's application context from generated data: configuration, asset store,
 * package details, window icon and an access authority. The authority is made of the bundled
 * permission manifests, the allowed and denied command lists and the command and global scopes.
 * Each generated grant row becomes a command grant with compiled window and webview patterns and
 * is filed under its command name; a pattern that does not compile makes expect fail with the
 * unwrap message.
 */
#include "context/context.hpp"

#include <memory>

#include "context/generated.hpp"
#include "trama/manifests.hpp"

namespace varneler_lib {

namespace {

// The message passed to expect when a glob pattern or the version fails to parse.
constexpr std::string_view unwrap_failed = "called `Result::unwrap()` on an `Err` value";

std::vector<trama::Glob> compile_patterns(std::span<const std::string_view> patterns) {
  std::vector<trama::Glob> globs;
  globs.reserve(patterns.size());
  for (std::string_view pattern : patterns)
    globs.push_back(trama::Glob::compile(pattern).expect(unwrap_failed));
  return globs;
}

// The entries of the allowed or denied list, each with its patterns compiled; every row stands
// for the program's own pages.
trama::CommandGrants command_grants(std::span<const trama::GrantRow> rows) {
  trama::CommandGrants grants;
  for (const trama::GrantRow& row : rows) {
    trama::CommandGrant grant;
    grant.scope_key = row.scope_key;
    grant.window_patterns = compile_patterns(row.window_patterns);
    grant.webview_patterns = compile_patterns(row.webview_patterns);
    grant.origin = trama::Origin{trama::Origin::Kind::local, {}};
    // Several rows for the same command are appended, in row order, to a single list.
    grants[std::string(row.command)].push_back(std::move(grant));
  }
  return grants;
}

}  // namespace

trama::AppContext build_app_context() {
  trama::AppContext context;
  context.configuration = generated::configuration();
  context.asset_store = std::make_unique<trama::AssetStore>(generated::asset_table());
  context.package = trama::PackageDetails{
      .name = "Pendrel",
      .version = trama::parse_semver("0.1.0").expect(unwrap_failed),
      .authors = "you",
      .description = "Looks up measured RNA expression of genes across cell lines",
      .package_name = "varneler",
  };
  trama::ManifestMap manifests = trama::manifests::all();
  trama::CommandGrants allowed = command_grants(generated::allowed_command_rows());
  trama::CommandGrants denied = command_grants(generated::denied_command_rows());
  trama::CommandScopes command_scopes = generated::command_scopes();
  trama::GlobalScopes global_scopes = generated::global_scopes();
  context.authority = trama::new_access_authority(std::move(manifests), std::move(allowed),
                                                  std::move(denied), std::move(command_scopes),
                                                  std::move(global_scopes));
  // 32 × 32, as the generated RGBA data is declared.
  context.window_icon = trama::Icon{generated::window_icon_rgba(), 32, 32};
  return context;
}

}  // namespace varneler_lib
