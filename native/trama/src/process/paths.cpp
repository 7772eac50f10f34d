/*
 * Resolves the base directories from a DirectoryEnv, which supplies variable lookup and the
 * executable's location. Most directories come from an XDG variable, with a fallback below HOME.
 * User directories are read from user-dirs.dirs, and app folders append the identifier to an
 * already resolved base. The later functions work on path strings alone, except working_dir.
 */
#include "trama/paths.hpp"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <vector>

#include "process/base_dirs.hpp"

namespace trama {
namespace {

// An XDG variable counts only when it holds an absolute path.
std::optional<std::string> absolute_variable(const DirectoryEnv& env, std::string_view name) {
  // An env without a lookup function resolves nothing. An empty or relative value such as "tmp"
  // counts as unset, so the fallback applies.
  auto value = env.variable ? env.variable(name) : std::nullopt;
  if (!value || value->empty() || value->front() != '/') return std::nullopt;
  return value;
}

std::optional<std::string> home(const DirectoryEnv& env) { return absolute_variable(env, "HOME"); }

std::optional<std::string> xdg_or_home(const DirectoryEnv& env, std::string_view name,
                                       std::string_view below_home) {
  if (auto value = absolute_variable(env, name)) return value;
  // For example, with XDG_CACHE_HOME unset and HOME "/home/u" the result is "/home/u/.cache"; with
  // neither set the directory is unknown.
  if (auto h = home(env)) return *h + "/" + std::string(below_home);
  return std::nullopt;
}

// A user directory ("XDG_MUSIC_DIR") from user-dirs.dirs, where lines read
// XDG_MUSIC_DIR="$HOME/Music" or XDG_MUSIC_DIR="/abs/path".
std::optional<std::string> user_dir(const DirectoryEnv& env, std::string_view key) {
  auto config = xdg_or_home(env, "XDG_CONFIG_HOME", ".config");
  auto h = home(env);
  // A missing user-dirs.dirs file simply ends the loop with nothing found.
  if (!config) return std::nullopt;
  std::ifstream in(*config + "/user-dirs.dirs");
  std::string line;
  std::optional<std::string> found;
  while (std::getline(in, line)) {
    std::string_view l = line;
    while (!l.empty() && (l.front() == ' ' || l.front() == '\t')) l.remove_prefix(1);
    // The key must be followed directly by `="`, so a longer key that starts the same way is not
    // taken.
    if (!l.starts_with(key) || l.substr(key.size()).substr(0, 2) != "=\"") continue;
    l.remove_prefix(key.size() + 2);
    const auto close = l.find('"');
    if (close == std::string_view::npos) continue;
    l = l.substr(0, close);
    std::string value;
    if (l.starts_with("$HOME")) {
      // A "$HOME" line is skipped when no home is known.
      if (!h) continue;
      value = *h + std::string(l.substr(5));
    } else if (l.starts_with("/")) {
      value = l;
    } else {
      continue;
    }
    while (value.size() > 1 && value.back() == '/') value.pop_back();
    // Each matching line overwrites the previous one, so the last one in the file wins.
    found = value;
  }
  return found;
}

std::optional<std::string> app_folder(std::optional<std::string> base, std::string_view identifier) {
  // An empty identifier gives no app folder, rather than the bare base.
  if (!base || identifier.empty()) return std::nullopt;
  return *base + "/" + std::string(identifier);
}

}  // namespace

DirectoryEnv DirectoryEnv::of_process() {
  DirectoryEnv env;
  env.variable = [](std::string_view name) -> std::optional<std::string> {
    // The environment comes first; only HOME falls back to the password entry of the real user id.
    if (const char* value = std::getenv(std::string(name).c_str())) return std::string(value);
    if (name == "HOME") {
      std::vector<char> buffer(16384);
      passwd entry{};
      passwd* result = nullptr;
      if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &result) == 0 && result &&
          result->pw_dir)
        return std::string(result->pw_dir);
    }
    return std::nullopt;
  };
  std::vector<char> exe(4096);
  const ssize_t n = readlink("/proc/self/exe", exe.data(), exe.size());
  // A link that fills the whole buffer may have been cut short, so it is dropped and both
  // executable fields stay unset.
  if (n > 0 && static_cast<std::size_t>(n) < exe.size()) {
    std::string path(exe.data(), static_cast<std::size_t>(n));
    const auto slash = path.rfind('/');
    if (slash != std::string::npos) {
      // For example, "/usr/bin/app" gives "/usr/bin", and a program at "/x" gives "/".
      env.executable_dir = slash == 0 ? "/" : path.substr(0, slash);
      env.executable = path;
    }
  }
  return env;
}

std::optional<std::string> web_extension_folder(const DirectoryEnv& env) {
  if (!env.executable_dir) return std::nullopt;
  // Avoids a doubled slash when the executable sits in the root folder.
  return (*env.executable_dir == "/" ? "" : *env.executable_dir) + "/" + std::string(kWebExtensionFolder);
}

std::optional<std::string> webview_data_folder(const DirectoryEnv& env, std::string_view identifier) {
  // For example, with XDG_DATA_HOME unset, HOME "/home/u" and identifier "com.x" the result is
  // "/home/u/.local/share/com.x/webview".
  auto folder = base_directory_path("$APPLOCALDATA", env, identifier);
  if (!folder) return std::nullopt;
  return *folder + "/webview";
}

std::optional<std::string> base_directory_path(int number, const DirectoryEnv& env,
                                               std::string_view identifier) {
  const auto of = [&](BaseDir directory) {
    return base_directory_path(number_of(directory), env, identifier);
  };
  // This also turns away 0, so $APP and $LOG, when looked up by variable, resolve to nothing.
  if (number < 1 || number > kLastBaseDir) return std::nullopt;
  switch (static_cast<BaseDir>(number)) {
    case BaseDir::Audio: return user_dir(env, "XDG_MUSIC_DIR");
    case BaseDir::Cache: return xdg_or_home(env, "XDG_CACHE_HOME", ".cache");
    case BaseDir::Config: return xdg_or_home(env, "XDG_CONFIG_HOME", ".config");
    case BaseDir::Data:
    // Data and LocalData resolve to the same folder.
    case BaseDir::LocalData: return xdg_or_home(env, "XDG_DATA_HOME", ".local/share");
    case BaseDir::Document: return user_dir(env, "XDG_DOCUMENTS_DIR");
    case BaseDir::Download: return user_dir(env, "XDG_DOWNLOAD_DIR");
    case BaseDir::Picture: return user_dir(env, "XDG_PICTURES_DIR");
    case BaseDir::Public: return user_dir(env, "XDG_PUBLICSHARE_DIR");
    case BaseDir::Video: return user_dir(env, "XDG_VIDEOS_DIR");
    case BaseDir::Resource: return env.executable_dir;
    case BaseDir::Temp: {
      auto tmp = absolute_variable(env, "TMPDIR");
      // A missing or relative TMPDIR falls back to "/tmp", so Temp always resolves.
      return tmp ? tmp : std::optional<std::string>("/tmp");
    }
    case BaseDir::AppConfig: return app_folder(of(BaseDir::Config), identifier);
    case BaseDir::AppData: return app_folder(of(BaseDir::Data), identifier);
    case BaseDir::AppLocalData: return app_folder(of(BaseDir::LocalData), identifier);
    case BaseDir::AppCache: return app_folder(of(BaseDir::Cache), identifier);
    case BaseDir::AppLog: {
      auto folder = app_folder(of(BaseDir::LocalData), identifier);
      // The logs sit under the AppLocalData folder, for example ".../com.x/logs".
      return folder ? std::optional<std::string>(*folder + "/logs") : std::nullopt;
    }
    case BaseDir::Desktop: {
      if (auto desktop = user_dir(env, "XDG_DESKTOP_DIR")) return desktop;
      auto h = home(env);
      // Without a user-dirs entry, the desktop is "Desktop" under home.
      return h ? std::optional<std::string>(*h + "/Desktop") : std::nullopt;
    }
    case BaseDir::Executable: return xdg_or_home(env, "XDG_BIN_HOME", ".local/bin");
    case BaseDir::Font: {
      auto data = of(BaseDir::Data);
      return data ? std::optional<std::string>(*data + "/fonts") : std::nullopt;
    }
    case BaseDir::Home: return home(env);
    // There is no fallback: the runtime folder is known only from its variable.
    case BaseDir::Runtime: return absolute_variable(env, "XDG_RUNTIME_DIR");
    case BaseDir::Template: return user_dir(env, "XDG_TEMPLATES_DIR");
  }
  return std::nullopt;
}

std::optional<std::string> base_directory_path(std::string_view variable, const DirectoryEnv& env,
                                               std::string_view identifier) {
  for (const BaseDirectory& dir : base_directories())
    if (dir.variable == variable) return base_directory_path(dir.number, env, identifier);
  return std::nullopt;
}

std::vector<std::string_view> path_components(std::string_view path) {
  std::vector<std::string_view> parts;
  std::size_t i = 0;
  while (i < path.size()) {
    const auto slash = path.find('/', i);
    const auto end = slash == std::string_view::npos ? path.size() : slash;
    // Empty parts are dropped, so "/a//b/" gives "a" and "b".
    if (end > i) parts.push_back(path.substr(i, end - i));
    i = end + 1;
  }
  return parts;
}

std::string append_path_parts(std::string base, std::string_view relative) {
  const auto append = [&](std::string_view part) {
    if (base.empty() || base.back() != '/') base += '/';
    base += part;
  };
  // A leading slash becomes a "_root_" part and each ".." becomes "_up_", so the result stays
  // below base. For example, base "/x" with "/../a" gives "/x/_root_/_up_/a".
  if (relative.starts_with('/')) append("_root_");
  for (std::string_view part : path_components(relative)) {
    if (part == ".") continue;
    append(part == ".." ? std::string_view("_up_") : part);
  }
  return base;
}

std::string normalize_path(std::string_view path) {
  const bool absolute = path.starts_with('/');
  std::vector<std::string_view> kept;
  for (std::string_view part : path_components(path)) {
    if (part == ".") continue;
    if (part == "..") {
      // A ".." cancels the part before it unless that part is itself a kept "..". So "a/../../b"
      // gives "../b".
      if (!kept.empty() && kept.back() != "..") {
        kept.pop_back();
        continue;
      }
      if (absolute) continue;  // nothing above the root
    }
    kept.push_back(part);
  }
  std::string out = absolute ? "/" : "";
  for (std::size_t i = 0; i < kept.size(); ++i) {
    if (i) out += '/';
    out += kept[i];
  }
  // A path that cancels out, such as "a/..", becomes ".".
  return out.empty() ? "." : out;
}

// The check is by whole parts: "a/..b" has no parent part, while "a/../b" has one.
bool has_parent_component(std::string_view path) {
  for (std::string_view part : path_components(path))
    if (part == "..") return true;
  return false;
}

std::optional<std::string> working_dir() {
  // With a null buffer and size 0, getcwd allocates the string, which the unique_ptr frees. A
  // failure gives nullopt.
  std::unique_ptr<char, decltype(&std::free)> here(::getcwd(nullptr, 0), &std::free);
  if (!here) return std::nullopt;
  return std::string(here.get());
}

}  // namespace trama
