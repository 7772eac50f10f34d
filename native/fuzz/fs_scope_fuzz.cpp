// The file-system scope of the program's real access list: any path text, after files that a
// save dialog admitted. Input: the path, then NUL-separated admitted files. A leading "$R/",
// "$D/" or "$W/" stands for the resource folder, the application's data folder or the webview's
// data folder, so that the paths reach the scope's folders. Nothing touches the disk but the
// scope's look-ups of folders that do not exist.
#include <algorithm>
#include <memory>
#include <optional>
#include <string>

#include "context/context.hpp"
#include "input.hpp"
#include "trama/fs_scope.hpp"

namespace {

constexpr std::string_view kHome = "/nonexistent-fuzz-home";
constexpr std::string_view kResource = "/nonexistent-fuzz-resource";
constexpr std::string_view kIdentifier = "org.example.fuzz";

std::string local_data() { return std::string(kHome) + "/.local/share/" + std::string(kIdentifier); }

trama::DirectoryEnv env() {
  trama::DirectoryEnv env;
  env.variable = [](std::string_view name) -> std::optional<std::string> {
    if (name == "HOME") return std::string(kHome);
    return std::nullopt;
  };
  env.executable_dir = std::string(kResource);
  return env;
}

std::string expand(std::string_view text) {
  if (text.starts_with("$R/")) return std::string(kResource) + std::string(text.substr(2));
  if (text.starts_with("$D/")) return local_data() + std::string(text.substr(2));
  if (text.starts_with("$W/")) return local_data() + "/webview" + std::string(text.substr(2));
  return std::string(text);
}

const trama::AccessAuthority& authority() {
  static const trama::AppContext context = varneler_lib::build_app_context();
  return context.authority;
}

// The admitting entries of the fs plugin's commands, as the dispatch would pass them.
const std::vector<std::vector<trama::CommandGrant>>& command_entries() {
  static const auto entries = [] {
    std::vector<std::vector<trama::CommandGrant>> all{{}};
    for (const auto& [key, grants] : authority().allowed())
      if (key.starts_with("plugin:fs|")) all.push_back(grants);
    return all;
  }();
  return entries;
}

bool within(std::string_view path, std::string_view folder) {
  return path == folder || (path.starts_with(folder) && path.size() > folder.size() &&
                            path[folder.size()] == '/');
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const trama::FsScope plain(authority(), env(), std::string(kIdentifier));
  const auto parts = fuzz::fields(data, size, 8);
  if (parts.empty()) return 0;
  const std::string path = expand(parts[0]);
  const auto& entries = command_entries();
  const auto& admitting = entries[size % entries.size()];

  // A scope of its own for the files of this input, if it admits any.
  std::vector<std::string> admitted;
  for (std::size_t i = 1; i < parts.size(); ++i)
    if (!parts[i].empty()) admitted.push_back(expand(parts[i]));
  std::optional<trama::FsScope> own;
  if (!admitted.empty()) {
    own.emplace(authority(), env(), std::string(kIdentifier));
    for (const std::string& file : admitted) own->admit_file(file);
  }
  const trama::FsScope& scope = own ? *own : plain;

  const bool allowed = scope.allows(path, admitting);
  const bool by_patterns = plain.allows(path, admitting);
  const bool was_admitted = std::find(admitted.begin(), admitted.end(), path) != admitted.end();
  const std::string webview = local_data() + "/webview";
  // The webview's own folder never; otherwise the patterns' answer or an admitted file.
  if (within(path, webview)) fuzz::check(!allowed && !by_patterns);
  else fuzz::check(allowed == (by_patterns || was_admitted));
  // An admitted file admits that path only.
  if (!was_admitted) fuzz::check(allowed == by_patterns);

  // The lexical normal form of the text, as the commands compute it before the scope.
  const std::string normal = trama::normalize_path(path);
  fuzz::check(normal.find("/./") == std::string::npos);
  (void)scope.allows(normal, admitting);
  return 0;
}
