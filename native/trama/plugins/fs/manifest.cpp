// The file-system plugin's permission manifest: a command-permission pair for each of its
// commands, the permissions that group commands, the scope permissions of the base directories,
// the sets that pair a command permission with a scope permission, and the scope schema.
#include <algorithm>
#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "process/base_dirs.hpp"
#include "trama/manifests.hpp"

namespace trama::manifests {
namespace {

using nlohmann::json;

// The plugin's commands.
constexpr std::array<std::string_view, 25> kCommands = {
    "copy_file",      "create",         "exists",
    "fstat",          "ftruncate",      "lstat",
    "mkdir",          "open",           "read",
    "read_dir",       "read_file",      "read_text_file",
    "read_text_file_lines", "read_text_file_lines_next", "remove",
    "rename",         "seek",           "size",
    "stat",           "truncate",       "unwatch",
    "watch",          "write",          "write_file",
    "write_text_file"};

// The base directories whose permissions the manifest holds, in byte order of their words:
// every one but `$APP`, which stands for the application folders below.
std::vector<const BaseDirectory*> scope_directories() {
  // Each pointer refers to an entry of base_directories() itself, so the list stays valid only as
  // long as those entries do.
  std::vector<const BaseDirectory*> directories;
  for (const BaseDirectory& directory : base_directories())
    if (directory.variable != "$APP") directories.push_back(&directory);
  // Sorted by the directory's word, so the per-directory scope permissions and sets come in a
  // fixed order whatever the order of the base directory table.
  std::sort(directories.begin(), directories.end(),
            [](const BaseDirectory* a, const BaseDirectory* b) { return a->word < b->word; });
  return directories;
}

// The application folders, in the order in which the app-wide scope permissions list them.
std::vector<std::string_view> app_folders() {
  std::vector<std::string_view> folders;
  // These five are the directories that `$APP` stands for; their variables head the app-wide
  // patterns in this order.
  for (BaseDir number : {BaseDir::AppConfig, BaseDir::AppData, BaseDir::AppLocalData,
                         BaseDir::AppCache, BaseDir::AppLog})
    folders.push_back(base_directory(number_of(number))->variable);
  return folders;
}

// Scope entries take the object form, {"path": pattern}, one of the two forms that scope_schema()
// allows.
json path_entry(std::string pattern) {
  json entry = json::object();
  entry["path"] = std::move(pattern);
  return entry;
}

// A permission that admits the listed names as commands and carries no scope; an empty list gives
// a permission that admits nothing.
Permission commands_permission(std::string_view identifier, std::string_view description,
                               std::initializer_list<std::string_view> commands) {
  Permission p;
  p.identifier = identifier;
  p.description = std::string(description);
  p.allowed_commands.assign(commands.begin(), commands.end());
  return p;
}

// A scope-only permission: each pattern becomes one {"path": ...} entry of its allowed scopes, and
// no command is admitted.
Permission scope_permission(std::string identifier, std::string description,
                            std::vector<std::string> patterns) {
  Permission p;
  p.identifier = std::move(identifier);
  p.description = std::move(description);
  std::vector<ScopeValue> entries;
  for (std::string& pattern : patterns) entries.push_back(path_entry(std::move(pattern)));
  p.allowed_scopes = std::move(entries);
  return p;
}

// Every command's allow and deny permission. Two allow permissions admit further commands that
// the command needs to do its work.
void add_command_pairs(PermissionManifest& manifest) {
  // Two permissions per command, "allow-<command>" and "deny-<command>", 50 in all for the 25
  // commands.
  for (std::string_view command : kCommands) {
    Permission allow = allow_command_permission(command);
    // Reading lines takes a first call and further "next" calls, and writing a file admits "open"
    // and "write" as well, so allowing the one command alone would not be enough.
    if (command == "read_text_file_lines")
      allow.allowed_commands = {"read_text_file_lines", "read_text_file_lines_next"};
    else if (command == "write_file")
      allow.allowed_commands = {"write_file", "open", "write"};
    insert(manifest, std::move(allow));
    insert(manifest, deny_command_permission(command));
  }
}

// Permissions that bundle several commands without naming paths; the sets in add_sets() pair them
// with a scope.
void add_grouping_permissions(PermissionManifest& manifest) {
  insert(manifest, commands_permission(
                       "create-app-specific-dirs",
                       "This permissions allows to create the application specific directories.\n",
                       {"mkdir", "scope-app-index"}));
  // This one and the next admit no command; they exist to be named by name, as members of the
  // "deny-default" set.
  insert(manifest,
         commands_permission("deny-webview-data-linux",
                             "This denies read access to the\n"
                             "`$APPLOCALDATA` folder on linux as the webview data and configuration "
                             "values are stored here.\n"
                             "Allowing access can lead to sensitive information disclosure and "
                             "should be well considered.",
                             {}));
  insert(manifest,
         commands_permission("deny-webview-data-windows",
                             "This denies read access to the\n"
                             "`$APPLOCALDATA/EBWebView` folder on windows as the webview data and "
                             "configuration values are stored here.\n"
                             "Allowing access can lead to sensitive information disclosure and "
                             "should be well considered.",
                             {}));
  insert(manifest,
         commands_permission("read-all",
                             "This enables all read related commands without any pre-configured "
                             "accessible paths.",
                             {"read_dir", "read_file", "read", "open", "read_text_file",
                              "read_text_file_lines", "read_text_file_lines_next", "seek", "stat",
                              "lstat", "fstat", "exists", "watch", "unwatch"}));
  insert(manifest, commands_permission("read-app-specific-dirs-recursive",
                                       "This permission allows recursive read functionality on the "
                                       "application\nspecific base directories. \n",
                                       {"read_dir", "read_file", "read_text_file",
                                        "read_text_file_lines", "read_text_file_lines_next",
                                        "exists", "scope-app-recursive"}));
  insert(manifest, commands_permission("read-dirs",
                                       "This enables directory read and file metadata related "
                                       "commands without any pre-configured accessible paths.",
                                       {"read_dir", "stat", "lstat", "fstat", "exists"}));
  insert(manifest,
         commands_permission("read-files",
                             "This enables file read related commands without any pre-configured "
                             "accessible paths.",
                             {"read_file", "read", "open", "read_text_file", "read_text_file_lines",
                              "read_text_file_lines_next", "seek", "stat", "lstat", "fstat",
                              "exists"}));
  insert(manifest, commands_permission("read-meta",
                                       "This enables all index or metadata related commands "
                                       "without any pre-configured accessible paths.",
                                       {"read_dir", "stat", "lstat", "fstat", "exists", "size"}));
}

// The "scope" permission carries neither commands nor scopes, so it serves only as a name to which
// a configuration can attach scopes.
void add_scope_permissions(PermissionManifest& manifest) {
  Permission scope;
  scope.identifier = "scope";
  scope.description = "An empty permission you can use to modify the global scope.";
  insert(manifest, std::move(scope));

  std::vector<std::string> plain, index, recursive;
  for (std::string_view folder : app_folders()) {
    const std::string variable(folder);
    plain.insert(plain.end(), {variable, variable + "/*"});
    index.push_back(variable);
    recursive.insert(recursive.end(), {variable, variable + "/**"});
  }
  insert(manifest, scope_permission("scope-app",
                                    "This scope permits access to all files and list content of "
                                    "top level directories in the application folders.",
                                    std::move(plain)));
  insert(manifest, scope_permission("scope-app-index",
                                    "This scope permits to list all files and folders in the "
                                    "application directories.",
                                    std::move(index)));
  insert(manifest, scope_permission("scope-app-recursive",
                                    "This scope permits recursive access to the complete "
                                    "application folders, including sub directories and files.",
                                    std::move(recursive)));

  for (const BaseDirectory* directory : scope_directories()) {
    const std::string id = "scope-" + std::string(directory->word);
    const std::string variable(directory->variable);
    insert(manifest, scope_permission(id,
                                      "This scope permits access to all files and list content of "
                                      "top level directories in the `" +
                                          variable + "` folder.",
                                      {variable, variable + "/*"}));
    insert(manifest,
           scope_permission(id + "-index",
                            "This scope permits to list all files and folders in the `" + variable +
                                "`folder.",
                            {variable}));
    insert(manifest, scope_permission(id + "-recursive",
                                      "This scope permits recursive access to the complete `" +
                                          variable + "` folder, including sub directories and files.",
                                      {variable, variable + "/**"}));
  }

  // The two write permissions list commands only, like the grouping permissions; "write-all" adds
  // "mkdir" to the commands of "write-files".
  insert(manifest,
         commands_permission("write-all",
                             "This enables all write related commands without any pre-configured "
                             "accessible paths.",
                             {"mkdir", "create", "copy_file", "remove", "rename", "truncate",
                              "ftruncate", "write", "write_file", "write_text_file"}));
  insert(manifest,
         commands_permission("write-files",
                             "This enables all file write related commands without any "
                             "pre-configured accessible paths.",
                             {"create", "copy_file", "remove", "rename", "truncate", "ftruncate",
                              "write", "write_file", "write_text_file"}));
}

// Members are the identifiers of other permissions of the same manifest, which the set grants
// together.
PermissionSet make_set(std::string identifier, std::string description,
                       std::vector<std::string> members) {
  return PermissionSet{std::move(identifier), std::move(description), std::move(members)};
}

// Six sets for the application folders and for each base directory, each pairing a command
// permission with the directory's scope permission; then the set of the default denials.
void add_sets(PermissionManifest& manifest) {
  // For word w the six sets are allow-w-meta, allow-w-meta-recursive, allow-w-read,
  // allow-w-read-recursive, allow-w-write and allow-w-write-recursive; each names a grouping
  // permission and one of the three scopes "scope-w", "scope-w-index" or "scope-w-recursive" made
  // in add_scope_permissions().
  auto add_directory = [&](std::string_view word, const std::string& folder) {
    const std::string id = "allow-" + std::string(word);
    const std::string scope = "scope-" + std::string(word);
    insert(manifest, make_set(id + "-meta",
                              "This allows non-recursive read access to metadata of the " + folder +
                                  ", including file listing and statistics.",
                              {"read-meta", scope + "-index"}));
    insert(manifest, make_set(id + "-meta-recursive",
                              "This allows full recursive read access to metadata of the " + folder +
                                  ", including file listing and statistics.",
                              {"read-meta", scope + "-recursive"}));
    insert(manifest, make_set(id + "-read",
                              "This allows non-recursive read access to the " + folder + ".",
                              {"read-all", scope}));
    insert(manifest, make_set(id + "-read-recursive",
                              "This allows full recursive read access to the complete " + folder +
                                  ", files and subdirectories.",
                              {"read-all", scope + "-recursive"}));
    insert(manifest, make_set(id + "-write",
                              "This allows non-recursive write access to the " + folder + ".",
                              {"write-all", scope}));
    insert(manifest, make_set(id + "-write-recursive",
                              "This allows full recursive write access to the complete " + folder +
                                  ", files and subdirectories.",
                              {"write-all", scope + "-recursive"}));
  };
  // The word "app" matches the "scope-app" permissions of the application folders, so
  // "allow-app-read" pairs "read-all" with "scope-app".
  add_directory("app", "application folders");
  for (const BaseDirectory* directory : scope_directories())
    add_directory(directory->word, "`" + std::string(directory->variable) + "` folder");

  // Its members are the two permissions with empty command lists from add_grouping_permissions().
  insert(manifest, make_set("deny-default",
                            "This denies access, by default, to dangerous files and folders that "
                            "belong to trama.",
                            {"deny-webview-data-linux", "deny-webview-data-windows"}));
}

// The manifest's default set: creating the application folders, reading them recursively and the
// default denials, named by the identifiers made by the functions below.
PermissionSet default_set() {
  return make_set(
      "default",
      "This set of permissions describes the what kind of\n"
      "file system access the `fs` plugin has enabled or denied by default.\n"
      "\n"
      "#### Granted Permissions\n"
      "\n"
      "This default permission set enables read access to the\n"
      "application specific directories (AppConfig, AppData, AppLocalData, AppCache,\n"
      "AppLog) and all files and sub directories created in it.\n"
      "The location of these directories depends on the operating system,\n"
      "where the application is run.\n"
      "\n"
      "In general these directories need to be manually created\n"
      "by the application at runtime, before accessing files or folders\n"
      "in it is possible.\n"
      "\n"
      "Therefore, it is also allowed to create all of these folders via\n"
      "the `mkdir` command.\n"
      "\n"
      "#### Denied Permissions\n"
      "\n"
      "This default permission set prevents access to critical components\n"
      "of the trama application by default.\n"
      "On Windows the webview data folder access is denied.\n"
      "\n"
      "#### Included permissions within this default permission set:\n",
      {"create-app-specific-dirs", "read-app-specific-dirs-recursive", "deny-default"});
}

// The schema of one scope entry: a bare pattern, or an object whose "path" holds the pattern.
json scope_schema() {
  // The sentence listing the base directory variables is shared by both descriptions, so the two
  // forms of an entry describe the same variables.
  const std::string variables = base_directory_list();  // ends with "."
  const std::string sentence = "A path that can be accessed by the webview when using the fs APIs.";
  const std::string paragraph =
      "\n\nThe pattern can start with a variable that resolves to a system base directory. "
      "The variables are: " +
      variables;
  const std::string path_description = sentence + paragraph;
  // The bare-string form's description adds a phrase naming it a pattern; otherwise the two
  // descriptions are alike.
  const std::string pattern_description = sentence + " FS scope path pattern." + paragraph;

  // A JSON Schema draft-07 document: an entry is valid when it is a string, or an object whose
  // "path" is a string; other members of the object are not constrained.
  return json{
      {"$schema", json_schema_draft_07},
      {"anyOf",
       json::array({
           json{{"description", pattern_description}, {"type", "string"}},
           json{{"properties",
                 json{{"path", json{{"description", path_description}, {"type", "string"}}}}},
                {"required", json::array({"path"})},
                {"type", "object"}},
       })},
      {"description", "FS scope entry."},
      {"title", "FsScopeEntry"},
  };
}

}  // namespace

// The default set is set first; the permissions and sets are then added in the order of the steps,
// and the schema last.
PermissionManifest fs() {
  PermissionManifest manifest;
  manifest.default_set = default_set();
  add_command_pairs(manifest);
  add_grouping_permissions(manifest);
  add_scope_permissions(manifest);
  add_sets(manifest);
  manifest.scope_schema = scope_schema();
  return manifest;
}

}  // namespace trama::manifests
