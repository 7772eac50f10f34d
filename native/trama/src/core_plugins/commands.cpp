/*
 * Builds the framework's built-in plugins by name: "path" gets eight synchronous commands that
 * work on slash-separated path strings, "app" gets three that report names and versions, and any
 * other name gets a plugin with no commands. Each command reads its arguments from the Invoke
 * through the argument helpers. A missing or mistyped argument returns the helper's error
 * unchanged; otherwise the command answers one JSON value. split_last backs dirname, basename and
 * extname, while resolve, normalize and join pass their result through normalize_path.
 */
#include "core_plugins/commands.hpp"

#include <unistd.h>

#include <cstdlib>
#include <memory>

#include "bridge/command_args.hpp"
#include "process/base_dirs.hpp"
#include "trama/app.hpp"
#include "trama/paths.hpp"

namespace trama {
namespace {

// A core plugin: its name and its commands.
class CorePlugin final : public Plugin {
 public:
  CorePlugin(std::string name, CommandTable commands)
      : Plugin(std::move(name), std::move(commands)) {}
};

// When working_dir gives no value, the root is used, so resolve always starts from an absolute
// path.
std::string current_dir() { return working_dir().value_or("/"); }

// The last component and what stands before it, after trailing separators are dropped.
std::pair<std::string, std::string> split_last(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  // Examples: "a/b/" becomes "a/b" and gives {"a", "b"}; "file" gives {".", "file"}; "/x" gives
  // {"/", "x"}; "/" keeps its only slash and gives {"/", ""}; "" gives {".", ""}.
  const auto slash = path.rfind('/');
  if (slash == std::string::npos) return {".", path};
  if (slash == 0) return {"/", path.substr(1)};
  return {path.substr(0, slash), path.substr(slash + 1)};
}

std::unique_ptr<Plugin> path_plugin() {
  CommandTable commands;
  commands.sync("resolve_directory", [](Invoke& invoke) -> Result<nlohmann::json> {
    auto directory = integer_arg(invoke, "directory");
    if (!directory) return directory.error();
    // Valid numbers run from 1 to kLastBaseDir inclusive. Zero, negatives and larger values are
    // refused, and the message names the number.
    if (directory.value() < 1 || directory.value() > kLastBaseDir)
      return invalid_arg(invoke, "directory", "no base directory has the number " +
                                                  std::to_string(directory.value()));
    auto path = optional_string_arg(invoke, "path");
    if (!path) return path.error();
    const App& app = *invoke.app;
    auto base = base_directory_path(static_cast<int>(directory.value()), app.directories(),
                                    app.context().configuration.identifier);
    // base_directory_path, given the app's directories and configured identifier, may know no path
    // for a valid number; that case fails here.
    if (!base) return fail("unknown path");
    // A missing "path" appends the empty string, so the bare base directory is answered.
    return nlohmann::json(append_path_parts(*base, path.value().value_or("")));
  });
  commands.sync("resolve", [](Invoke& invoke) -> Result<nlohmann::json> {
    auto paths = strings_arg(invoke, "paths");
    if (!paths) return paths.error();
    std::string out = current_dir();
    for (const std::string& p : paths.value()) {
      if (p.empty()) continue;
      // An absolute segment replaces everything gathered so far; a relative one is appended. With
      // cwd "/home/u" and ["a", "/etc", "b"], the result is "/etc/b". An empty list gives the
      // normalized cwd.
      out = p.starts_with('/') ? p : out + "/" + p;
    }
    return nlohmann::json(normalize_path(out));
  });
  commands.sync("normalize", [](Invoke& invoke) -> Result<nlohmann::json> {
    auto path = string_arg(invoke, "path");
    if (!path) return path.error();
    return nlohmann::json(normalize_path(path.value()));
  });
  commands.sync("join", [](Invoke& invoke) -> Result<nlohmann::json> {
    auto paths = strings_arg(invoke, "paths");
    if (!paths) return paths.error();
    std::string joined;
    for (const std::string& p : paths.value()) {
      if (p.empty()) continue;
      // Empty parts are skipped, so ["a", "", "b"] joins to "a/b". No cwd is prefixed, so a
      // relative join stays relative.
      if (!joined.empty()) joined += '/';
      joined += p;
    }
    return nlohmann::json(normalize_path(joined));
  });
  commands.sync("dirname", [](Invoke& invoke) -> Result<nlohmann::json> {
    auto path = string_arg(invoke, "path");
    if (!path) return path.error();
    // split_last would answer "." for an empty path, but dirname refuses it instead.
    if (path.value().empty()) return fail("the path is empty");
    return nlohmann::json(split_last(path.value()).first);
  });
  commands.sync("basename", [](Invoke& invoke) -> Result<nlohmann::json> {
    auto path = string_arg(invoke, "path");
    if (!path) return path.error();
    auto ext = optional_string_arg(invoke, "ext");
    if (!ext) return ext.error();
    std::string name = split_last(path.value()).second;
    if (name == "/") name.clear();
    // The suffix is cut only when it is non-empty, shorter than the name and matches its end.
    // "a.txt" with ".txt" gives "a"; ".txt" with ".txt" stays ".txt".
    if (const auto& e = ext.value(); e && !e->empty() && name.size() > e->size() && name.ends_with(*e))
      name.resize(name.size() - e->size());
    return nlohmann::json(name);
  });
  commands.sync("extname", [](Invoke& invoke) -> Result<nlohmann::json> {
    auto path = string_arg(invoke, "path");
    if (!path) return path.error();
    const std::string name = split_last(path.value()).second;
    const auto dot = name.rfind('.');
    // A leading dot starts a hidden name, not an extension.
    if (dot == std::string::npos || dot == 0) return nlohmann::json("");
    // The last dot wins: "a.tar.gz" gives ".gz" and "a." gives ".".
    return nlohmann::json(name.substr(dot));
  });
  commands.sync("is_absolute", [](Invoke& invoke) -> Result<nlohmann::json> {
    auto path = string_arg(invoke, "path");
    if (!path) return path.error();
    // Only a leading slash counts, so "" and "./x" are false.
    return nlohmann::json(path.value().starts_with('/'));
  });
  return std::make_unique<CorePlugin>("path", std::move(commands));
}

std::unique_ptr<Plugin> app_plugin() {
  CommandTable commands;
  commands.sync("name", [](Invoke& invoke) -> Result<nlohmann::json> {
    return nlohmann::json(invoke.app->context().package.name);
  });
  commands.sync("version", [](Invoke& invoke) -> Result<nlohmann::json> {
    return nlohmann::json(invoke.app->context().package.version.to_string());
  });
  // Needs nothing from the invoke; the answer is the compiled-in kTramaVersion.
  commands.sync("trama_version", [](Invoke&) -> Result<nlohmann::json> {
    return nlohmann::json(std::string(kTramaVersion));
  });
  return std::make_unique<CorePlugin>("app", std::move(commands));
}

}  // namespace

std::unique_ptr<Plugin> core_plugin(std::string_view name) {
  if (name == "path") return path_plugin();
  if (name == "app") return app_plugin();
  // An unknown name still gets a plugin of that name, with an empty command table, so callers
  // never receive null.
  return std::make_unique<CorePlugin>(std::string(name), CommandTable{});
}

}  // namespace trama
