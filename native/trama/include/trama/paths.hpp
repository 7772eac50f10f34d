#pragma once
// Where the base directories of the path plugin lie on this system, and lexical path helpers.
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace trama {

// What the base directories are resolved from: the environment and the executable's folder.
struct DirectoryEnv {
  // The value of an environment variable, nullopt when it is unset.
  std::function<std::optional<std::string>(std::string_view)> variable;
  // The folder that holds the program's executable; nullopt when it cannot be determined.
  std::optional<std::string> executable_dir;
  // The program's executable itself, in that folder; nullopt when it cannot be determined.
  std::optional<std::string> executable;

  // The running process's: its environment (HOME falling back to the password database) and
  // /proc/self/exe with its folder.
  static DirectoryEnv of_process();
};

// The folder beside the executable from which the web process loads trama's extension.
inline constexpr std::string_view kWebExtensionFolder = "web-extensions";

// The folder of the web process extension ("web-extensions" in the executable's folder).
std::optional<std::string> web_extension_folder(const DirectoryEnv& env);
// The folder in which the webview keeps its data (cookies, storage, caches): "webview" in the
// application's local data folder.
std::optional<std::string> webview_data_folder(const DirectoryEnv& env, std::string_view identifier);

// The folder of base directory `number` (1 to 23, the path plugin's numbering) for the
// application `identifier`, or nullopt when this system has none (or the number is unknown).
// Follows the XDG base-directory and user-directory conventions.
std::optional<std::string> base_directory_path(int number, const DirectoryEnv& env,
                                               std::string_view identifier);
// The same by scope variable ("$RESOURCE"); nullopt for a variable that names no directory.
std::optional<std::string> base_directory_path(std::string_view variable, const DirectoryEnv& env,
                                               std::string_view identifier);

// Appends the parts of `relative` to `base` one by one: a root becomes a folder "_root_", a "."
// part is skipped, a ".." part becomes a folder "_up_", every other part is appended as it is.
std::string append_path_parts(std::string base, std::string_view relative);

// The path's non-empty components (a leading "/" is not one).
std::vector<std::string_view> path_components(std::string_view path);

// "." and ".." resolved lexically, repeated and trailing separators dropped; "" becomes ".".
std::string normalize_path(std::string_view path);

// Whether one of the path's components is "..".
bool has_parent_component(std::string_view path);

// The working directory, or none when it has no name (removed, say).
std::optional<std::string> working_dir();

}  // namespace trama
