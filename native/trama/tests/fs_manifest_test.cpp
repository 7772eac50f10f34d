/*
 * Checks the permission manifest that trama::manifests::fs() builds for the filesystem plugin. It
 * covers the counts, the order of identifiers, the fixed rules that the per-command and
 * per-directory permissions follow, and the grouping permissions and sets written out by hand. It
 * also checks the default set and the scope schema's texts. manifest() builds the manifest once
 * for all tests. permission() throws for an unknown identifier, so the test that asked fails
 * instead of reading an empty value. resolve() follows sets down to what a list of members grants,
 * and the default-set and global-scope tests compare that result.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "trama/manifests.hpp"

namespace {

using trama::Permission;
using trama::PermissionManifest;
using Strings = std::vector<std::string>;

// A function-local static: built on first use, then shared by every test and never rebuilt.
const PermissionManifest& manifest() {
  static const PermissionManifest m = trama::manifests::fs();
  return m;
}

// The runtime_error becomes a failure of the test that asked, naming the identifier that is
// missing.
const Permission& permission(const std::string& id) {
  auto it = manifest().permissions.find(id);
  if (it == manifest().permissions.end()) throw std::runtime_error("no permission " + id);
  return it->second;
}

// Identifiers in the order the permissions map iterates, which the order test compares against.
Strings permission_ids() {
  Strings ids;
  for (const auto& [key, p] : manifest().permissions) ids.push_back(key);
  return ids;
}

// Collects the "path" field of each allowed scope entry; at() throws if an entry has none. A
// permission whose allowed_scopes is absent gives an empty list.
Strings paths(const Permission& p) {
  Strings out;
  if (p.allowed_scopes)
    for (const auto& entry : *p.allowed_scopes) out.push_back(entry.at("path").get<std::string>());
  return out;
}

// Turns a command name into its permission word, for example "read_text_file" into
// "read-text-file".
std::string hyphenated(std::string s) {
  std::replace(s.begin(), s.end(), '_', '-');
  return s;
}

// The search restarts one character past each match, so overlapping matches count. For example
// "\n\n\n" holds "\n\n" twice: once at index 0 and once at 1.
size_t count(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// The 25 commands that each have one allow- and one deny- permission, which makes 50 of the 58
// identifiers that sort before "scope".
const Strings kCommands = {"copy_file",
                           "create",
                           "exists",
                           "fstat",
                           "ftruncate",
                           "lstat",
                           "mkdir",
                           "open",
                           "read",
                           "read_dir",
                           "read_file",
                           "read_text_file",
                           "read_text_file_lines",
                           "read_text_file_lines_next",
                           "remove",
                           "rename",
                           "seek",
                           "size",
                           "stat",
                           "truncate",
                           "unwatch",
                           "watch",
                           "write",
                           "write_file",
                           "write_text_file"};

// The directory words of the per-directory scope permissions, in map order.
const Strings kWords = {"appcache", "appconfig", "appdata",  "applocaldata", "applog", "audio",
                        "cache",    "config",    "data",     "desktop",      "document", "download",
                        "exe",      "font",      "home",     "localdata",    "log",    "picture",
                        "public",   "resource",  "runtime",  "temp",         "template", "video"};

// What a list of members grants, followed through sets: commands in first-seen order, and every
// path entry in order.
struct Grant {
  Strings commands;
  Strings paths;
};

// A member found among the sets is expanded recursively; any other member must be a permission.
// Commands are kept once, in the order first seen. Paths keep duplicates, so a folder granted by
// two members appears twice.
void resolve(const Strings& members, Grant& grant) {
  for (const std::string& member : members) {
    if (auto set = manifest().sets.find(member); set != manifest().sets.end()) {
      resolve(set->second.members, grant);
      continue;
    }
    const Permission& p = permission(member);
    for (const std::string& c : p.allowed_commands)
      if (std::find(grant.commands.begin(), grant.commands.end(), c) == grant.commands.end())
        grant.commands.push_back(c);
    for (const std::string& path : paths(p)) grant.paths.push_back(path);
  }
}

// The counts follow from the naming rules. 136 permissions = 58 before "scope" + 78 from "scope"
// on. 75 carry scopes: three for the application folders plus three for each of the 24 words.
// Their 145 path entries = 10 + 5 + 10 for the application folders + 24 × (2 + 1 + 2). 151 sets =
// 6 × 25 folder kinds + deny-default.
TEST(FsManifest, Counts) {
  const PermissionManifest& m = manifest();
  EXPECT_EQ(m.permissions.size(), 136u);
  EXPECT_EQ(m.sets.size(), 151u);
  ASSERT_TRUE(m.default_set);
  EXPECT_EQ(m.default_set->members.size(), 3u);
  ASSERT_TRUE(m.scope_schema);

  // Plain string comparison. The 50 allow/deny command permissions and the 8 grouping permissions
  // sort before "scope"; everything from "scope" on is a scope permission or
  // write-all/write-files.
  size_t before_scope = 0, with_scopes = 0, path_entries = 0;
  for (const auto& [id, p] : m.permissions) {
    if (id < "scope") ++before_scope;
    if (p.allowed_scopes) {
      ++with_scopes;
      path_entries += p.allowed_scopes->size();
    }
  }
  EXPECT_EQ(before_scope, 58u);
  EXPECT_EQ(with_scopes, 75u);
  EXPECT_EQ(path_entries, 145u);

  std::set<std::string> members;
  for (const auto& [id, s] : m.sets) members.insert(s.members.begin(), s.members.end());
  // 80 distinct members: read-meta, read-all and write-all, all 75 scope permissions (the six set
  // kinds use every -index, plain and -recursive variant), and the two deny-webview-data
  // permissions.
  EXPECT_EQ(members.size(), 80u);
}

TEST(FsManifest, MapOrderAroundTheDepartures) {
  const Strings ids = permission_ids();
  auto next_of = [&](const std::string& id) {
    auto it = std::find(ids.begin(), ids.end(), id);
    return it == ids.end() || it + 1 == ids.end() ? std::string("(none)") : *(it + 1);
  };
  const std::vector<std::pair<std::string, std::string>> neighbours = {
      {"allow-write-text-file", "create-app-specific-dirs"},
      {"create-app-specific-dirs", "deny-copy-file"},
      {"deny-watch", "deny-webview-data-linux"},
      {"deny-webview-data-windows", "deny-write"},
      {"read-meta", "scope"},
      {"scope-app-recursive", "scope-appcache"},
      {"scope-temp-recursive", "scope-template"},
      {"scope-localdata-recursive", "scope-log"},
      {"scope-video-recursive", "write-all"},
  };
  for (const auto& [id, next] : neighbours) EXPECT_EQ(next_of(id), next) << id;
  EXPECT_EQ(ids.front(), "allow-copy-file");
  EXPECT_EQ(ids.back(), "write-files");

  // From "scope" on, the map holds exactly these, in this order.
  Strings tail = {"scope", "scope-app", "scope-app-index", "scope-app-recursive"};
  // Three identifiers per word, in kWords order: 4 + 24 × 3 + 2 = 78, which are exactly the
  // identifiers from index 58 on.
  for (const std::string& w : kWords)
    for (const char* suffix : {"", "-index", "-recursive"}) tail.push_back("scope-" + w + suffix);
  tail.insert(tail.end(), {"write-all", "write-files"});
  ASSERT_EQ(tail.size(), 78u);
  EXPECT_EQ(Strings(ids.begin() + 58, ids.end()), tail);

  const auto& sets = manifest().sets;
  EXPECT_EQ(sets.begin()->first, "allow-app-meta");
  EXPECT_EQ(sets.rbegin()->first, "deny-default");
  auto after = std::next(sets.find("allow-app-write-recursive"));
  ASSERT_NE(after, sets.end());
  EXPECT_EQ(after->first, "allow-appcache-meta");
}

// Every command has an allow/deny pair with fixed descriptions and no scopes. The deny permission
// names only its own command. Two allow permissions grant more: read_text_file_lines also grants
// its _next command, and write_file also grants open and write.
TEST(FsManifest, CommandPermissionsFollowTheRuleExceptTwoAllowLists) {
  for (const std::string& c : kCommands) {
    SCOPED_TRACE(c);
    const Permission& allow = permission("allow-" + hyphenated(c));
    const Permission& deny = permission("deny-" + hyphenated(c));
    EXPECT_EQ(allow.description, "Enables the " + c + " command without any pre-configured scope.");
    EXPECT_EQ(deny.description, "Denies the " + c + " command without any pre-configured scope.");
    EXPECT_EQ(deny.denied_commands, Strings{c});
    EXPECT_TRUE(allow.denied_commands.empty());
    EXPECT_TRUE(deny.allowed_commands.empty());
    EXPECT_FALSE(allow.allowed_scopes || allow.denied_scopes || deny.allowed_scopes ||
                 deny.denied_scopes);
    if (c == "read_text_file_lines")
      EXPECT_EQ(allow.allowed_commands, (Strings{"read_text_file_lines", "read_text_file_lines_next"}));
    else if (c == "write_file")
      EXPECT_EQ(allow.allowed_commands, (Strings{"write_file", "open", "write"}));
    else
      EXPECT_EQ(allow.allowed_commands, Strings{c});
  }
  // Every underscore becomes a hyphen, and nothing else changes.
  EXPECT_EQ(permission("allow-read-text-file-lines-next").allowed_commands,
            Strings{"read_text_file_lines_next"});
  // Permission identifiers use only hyphens; the underscore spelling of a command is no
  // identifier.
  EXPECT_TRUE(manifest().permissions.count("deny-read-text-file-lines-next"));
  EXPECT_FALSE(manifest().permissions.count("allow-read_text_file"));
}

// Some of these allowed_commands lists name scope permissions, such as "scope-app-index". resolve
// treats those names as commands, which is why they later show up in grant.commands and not in
// grant.paths.
TEST(FsManifest, GroupingPermissionsSpelledOut) {
  struct Case {
    std::string id, description;
    Strings commands;
  };
  const std::vector<Case> cases = {
      {"create-app-specific-dirs",
       "This permissions allows to create the application specific directories.\n",
       {"mkdir", "scope-app-index"}},
      {"deny-webview-data-linux",
       "This denies read access to the\n`$APPLOCALDATA` folder on linux as the webview data and "
       "configuration values are stored here.\nAllowing access can lead to sensitive information "
       "disclosure and should be well considered.",
       {}},
      {"deny-webview-data-windows",
       "This denies read access to the\n`$APPLOCALDATA/EBWebView` folder on windows as the webview "
       "data and configuration values are stored here.\nAllowing access can lead to sensitive "
       "information disclosure and should be well considered.",
       {}},
      {"read-all",
       "This enables all read related commands without any pre-configured accessible paths.",
       {"read_dir", "read_file", "read", "open", "read_text_file", "read_text_file_lines",
        "read_text_file_lines_next", "seek", "stat", "lstat", "fstat", "exists", "watch",
        "unwatch"}},
      {"read-app-specific-dirs-recursive",
       "This permission allows recursive read functionality on the application\nspecific base "
       "directories. \n",
       {"read_dir", "read_file", "read_text_file", "read_text_file_lines",
        "read_text_file_lines_next", "exists", "scope-app-recursive"}},
      {"read-dirs",
       "This enables directory read and file metadata related commands without any "
       "pre-configured accessible paths.",
       {"read_dir", "stat", "lstat", "fstat", "exists"}},
      {"read-files",
       "This enables file read related commands without any pre-configured accessible paths.",
       {"read_file", "read", "open", "read_text_file", "read_text_file_lines",
        "read_text_file_lines_next", "seek", "stat", "lstat", "fstat", "exists"}},
      {"read-meta",
       "This enables all index or metadata related commands without any pre-configured "
       "accessible paths.",
       {"read_dir", "stat", "lstat", "fstat", "exists", "size"}},
      {"write-all",
       "This enables all write related commands without any pre-configured accessible paths.",
       {"mkdir", "create", "copy_file", "remove", "rename", "truncate", "ftruncate", "write",
        "write_file", "write_text_file"}},
      {"write-files",
       "This enables all file write related commands without any pre-configured accessible paths.",
       {"create", "copy_file", "remove", "rename", "truncate", "ftruncate", "write", "write_file",
        "write_text_file"}},
      {"scope", "An empty permission you can use to modify the global scope.", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    const Permission& p = permission(c.id);
    EXPECT_EQ(p.identifier, c.id);
    EXPECT_EQ(p.description, c.description);
    EXPECT_EQ(p.allowed_commands, c.commands);
    EXPECT_TRUE(p.denied_commands.empty());
    // Absent, not empty.
    EXPECT_FALSE(p.allowed_scopes.has_value());
    EXPECT_FALSE(p.denied_scopes.has_value());
  }
}

TEST(FsManifest, PerDirectoryScopePermissions) {
  for (const std::string& w : kWords) {
    SCOPED_TRACE(w);
    std::string var = "$" + w;
    std::transform(var.begin(), var.end(), var.begin(), ::toupper);
    const Permission& plain = permission("scope-" + w);
    const Permission& index = permission("scope-" + w + "-index");
    const Permission& recursive = permission("scope-" + w + "-recursive");
    EXPECT_EQ(plain.description, "This scope permits access to all files and list content of top "
                                 "level directories in the `" + var + "` folder.");
    EXPECT_EQ(index.description,
              "This scope permits to list all files and folders in the `" + var + "`folder.");
    EXPECT_EQ(recursive.description, "This scope permits recursive access to the complete `" + var +
                                         "` folder, including sub directories and files.");
    EXPECT_EQ(paths(plain), (Strings{var, var + "/*"}));
    EXPECT_EQ(paths(index), Strings{var});
    EXPECT_EQ(paths(recursive), (Strings{var, var + "/**"}));
    for (const Permission* p : {&plain, &index, &recursive})
      EXPECT_TRUE(p->allowed_commands.empty() && p->denied_commands.empty() && !p->denied_scopes);
  }
  // Spot checks written out by hand.
  EXPECT_EQ(paths(permission("scope-exe-index")), Strings{"$EXE"});
  EXPECT_EQ(paths(permission("scope-log-recursive")), (Strings{"$LOG", "$LOG/**"}));
  EXPECT_EQ(permission("scope-temp-index").description,
            "This scope permits to list all files and folders in the `$TEMP`folder.");
  EXPECT_EQ(permission("scope-applocaldata").description,
            "This scope permits access to all files and list content of top level directories in "
            "the `$APPLOCALDATA` folder.");
}

// The same three shapes over the five application folders, always in the order config, data, local
// data, cache, log. scope-app therefore yields 10 paths, scope-app-index 5 and scope-app-recursive
// 10.
TEST(FsManifest, AppFolderScopePermissions) {
  const Strings folders = {"$APPCONFIG", "$APPDATA", "$APPLOCALDATA", "$APPCACHE", "$APPLOG"};
  Strings plain, recursive;
  for (const std::string& f : folders) {
    plain.insert(plain.end(), {f, f + "/*"});
    recursive.insert(recursive.end(), {f, f + "/**"});
  }
  EXPECT_EQ(paths(permission("scope-app")), plain);
  EXPECT_EQ(paths(permission("scope-app-index")), folders);
  EXPECT_EQ(paths(permission("scope-app-recursive")), recursive);
  EXPECT_EQ(permission("scope-app").description,
            "This scope permits access to all files and list content of top level directories in "
            "the application folders.");
  EXPECT_EQ(permission("scope-app-index").description,
            "This scope permits to list all files and folders in the application directories.");
  EXPECT_EQ(permission("scope-app-recursive").description,
            "This scope permits recursive access to the complete application folders, including "
            "sub directories and files.");
}

TEST(FsManifest, EveryScopeEntryIsOnePathOnAKnownVariable) {
  std::set<std::string> variables = {"$APPCONFIG", "$APPDATA", "$APPLOCALDATA", "$APPCACHE",
                                     "$APPLOG"};
  for (std::string w : kWords) {
    std::transform(w.begin(), w.end(), w.begin(), ::toupper);
    variables.insert("$" + w);
  }
  for (const auto& [id, p] : manifest().permissions) {
    SCOPED_TRACE(id);
    EXPECT_FALSE(p.denied_scopes.has_value());
    if (!p.allowed_scopes) continue;
    EXPECT_FALSE(p.allowed_scopes->empty());
    for (const auto& entry : *p.allowed_scopes) {
      ASSERT_TRUE(entry.is_object());
      ASSERT_EQ(entry.size(), 1u);
      ASSERT_TRUE(entry.contains("path") && entry["path"].is_string());
      std::string path = entry["path"];
      std::string var = path.substr(0, path.find('/'));
      std::string rest = path.substr(var.size());
      EXPECT_TRUE(variables.count(var)) << path;
      EXPECT_TRUE(rest.empty() || rest == "/*" || rest == "/**") << path;
    }
  }
}

// Each set has exactly two members, both permissions and not sets. Its description is one
// sentence, counted by its single period, and never names `$APP`. The six kinds -meta,
// -meta-recursive, -read, -read-recursive, -write and -write-recursive exist for every word.
TEST(FsManifest, SetsPairACommandPermissionWithAScope) {
  const auto& sets = manifest().sets;
  for (const auto& [id, s] : sets) {
    SCOPED_TRACE(id);
    EXPECT_EQ(s.identifier, id);
    ASSERT_EQ(s.members.size(), 2u);
    for (const std::string& member : s.members) EXPECT_TRUE(manifest().permissions.count(member));
    EXPECT_EQ(s.description.find("`$APP`"), std::string::npos);
    EXPECT_EQ(count(s.description, "."), 1u);  // one sentence
  }

  struct Case {
    std::string id;
    Strings members;
    std::string description;  // empty: not checked
  };
  const std::vector<Case> cases = {
      {"allow-app-read",
       {"read-all", "scope-app"},
       "This allows non-recursive read access to the application folders."},
      {"allow-app-meta",
       {"read-meta", "scope-app-index"},
       "This allows non-recursive read access to metadata of the application folders, including "
       "file listing and statistics."},
      {"allow-app-write-recursive",
       {"write-all", "scope-app-recursive"},
       "This allows full recursive write access to the complete application folders, files and "
       "subdirectories."},
      {"allow-desktop-meta", {"read-meta", "scope-desktop-index"}, ""},
      {"allow-desktop-meta-recursive",
       {"read-meta", "scope-desktop-recursive"},
       "This allows full recursive read access to metadata of the `$DESKTOP` folder, including "
       "file listing and statistics."},
      {"allow-temp-read", {"read-all", "scope-temp"}, "This allows non-recursive read access to the `$TEMP` folder."},
      {"allow-temp-write", {"write-all", "scope-temp"}, "This allows non-recursive write access to the `$TEMP` folder."},
      {"allow-resource-read-recursive",
       {"read-all", "scope-resource-recursive"},
       "This allows full recursive read access to the complete `$RESOURCE` folder, files and "
       "subdirectories."},
      {"allow-video-write-recursive", {"write-all", "scope-video-recursive"}, ""},
      {"deny-default", {"deny-webview-data-linux", "deny-webview-data-windows"}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    auto it = sets.find(c.id);
    ASSERT_NE(it, sets.end());
    EXPECT_EQ(it->second.members, c.members);
    if (!c.description.empty()) {
      EXPECT_EQ(it->second.description, c.description);
    }
  }
  // Six sets for the application folders and for each base directory.
  for (const std::string& w : kWords)
    for (const char* kind : {"-meta", "-meta-recursive", "-read", "-read-recursive", "-write",
                             "-write-recursive"})
      EXPECT_TRUE(sets.count("allow-" + w + kind)) << w << kind;
  // The default set is held apart in default_set and is not one of the 151 entries in sets.
  EXPECT_FALSE(sets.count("default"));
}

TEST(FsManifest, DefaultSet) {
  const trama::PermissionSet& d = *manifest().default_set;
  EXPECT_EQ(d.identifier, "default");
  EXPECT_EQ(d.members,
            (Strings{"create-app-specific-dirs", "read-app-specific-dirs-recursive", "deny-default"}));

  const std::string& text = d.description;
  EXPECT_EQ(text.size(), 909u);
  ASSERT_EQ(text.back(), '\n');
  Strings blocks;
  std::string body = text.substr(0, text.size() - 1);
  // Splits the text, less its final newline, on blank lines. When no blank line is left, find
  // returns npos and substr takes the rest, so the last block is kept before the loop ends.
  for (size_t from = 0;;) {
    size_t at = body.find("\n\n", from);
    blocks.push_back(body.substr(from, at - from));
    if (at == std::string::npos) break;
    from = at + 2;
  }
  ASSERT_EQ(blocks.size(), 8u);
  EXPECT_EQ(blocks[1], "#### Granted Permissions");
  EXPECT_EQ(blocks[4], "Therefore, it is also allowed to create all of these folders via\nthe `mkdir` command.");
  EXPECT_EQ(blocks[5], "#### Denied Permissions");
  EXPECT_EQ(blocks[6],
            "This default permission set prevents access to critical components\nof the trama "
            "application by default.\nOn Windows the webview data folder access is denied.");
  EXPECT_EQ(blocks[7], "#### Included permissions within this default permission set:");

  // The default set grants these names and no path.
  Grant grant;
  // None of the three members carries allowed_scopes, so no path comes out. The commands include
  // the names "scope-app-index" and "scope-app-recursive", taken from the grouping permissions'
  // allowed_commands lists.
  resolve(d.members, grant);
  EXPECT_EQ(grant.commands, (Strings{"mkdir", "scope-app-index", "read_dir", "read_file",
                                     "read_text_file", "read_text_file_lines",
                                     "read_text_file_lines_next", "exists", "scope-app-recursive"}));
  EXPECT_TRUE(grant.paths.empty());
}

TEST(FsManifest, TheProgramsGrantsGiveTheGlobalScope) {
  Grant grant;
  resolve({"allow-resource-read-recursive", "allow-applocaldata-write-recursive",
           "allow-applocaldata-meta"},
          grant);
  EXPECT_EQ(grant.paths, (Strings{"$RESOURCE", "$RESOURCE/**", "$APPLOCALDATA", "$APPLOCALDATA/**",
                                  "$APPLOCALDATA"}));
  for (const std::string& c : permission("write-all").allowed_commands)
    EXPECT_NE(std::find(grant.commands.begin(), grant.commands.end(), c), grant.commands.end()) << c;
}

// The schema's keys are compared in the order the JSON object iterates. The draft address is
// checked only by its length and suffix. anyOf allows either a bare string or an object whose one
// required property is "path".
TEST(FsManifest, ScopeSchema) {
  const nlohmann::json& schema = *manifest().scope_schema;
  Strings keys;
  for (const auto& [k, v] : schema.items()) keys.push_back(k);
  EXPECT_EQ(keys, (Strings{"$schema", "anyOf", "description", "title"}));
  const std::string draft = schema["$schema"];
  EXPECT_EQ(draft.size(), 39u);
  EXPECT_TRUE(draft.ends_with("/draft-07/schema#"));
  EXPECT_EQ(schema["description"], "FS scope entry.");
  EXPECT_EQ(schema["title"], "FsScopeEntry");

  const nlohmann::json& any = schema["anyOf"];
  ASSERT_TRUE(any.is_array());
  ASSERT_EQ(any.size(), 2u);
  const nlohmann::json& bare = any[0];
  const nlohmann::json& object = any[1];
  EXPECT_EQ(bare.size(), 2u);
  EXPECT_EQ(bare["type"], "string");
  EXPECT_EQ(object.size(), 3u);  // properties, required, type: no additionalProperties
  EXPECT_EQ(object["type"], "object");
  EXPECT_EQ(object["required"], nlohmann::json::array({"path"}));
  ASSERT_EQ(object["properties"].size(), 1u);
  const nlohmann::json& path = object["properties"]["path"];
  EXPECT_EQ(path.size(), 2u);
  EXPECT_EQ(path["type"], "string");

  const std::string path_text = path["description"];
  const std::string pattern_text = bare["description"];
  // The pattern text is the path text with " FS scope path pattern." (23 characters) inserted
  // after the first sentence, so 447 + 23 = 470.
  EXPECT_EQ(path_text.size(), 447u);
  EXPECT_EQ(pattern_text.size(), 470u);
  for (const std::string* text : {&path_text, &pattern_text}) {
    EXPECT_EQ(count(*text, "\n"), 2u);
    EXPECT_EQ(count(*text, "\n\n"), 1u);
  }
  const std::string first = "A path that can be accessed by the webview when using the fs APIs.";
  EXPECT_EQ(path_text.substr(0, first.size() + 2), first + "\n\n");
  std::string expected_pattern = path_text;
  expected_pattern.insert(first.size(), " FS scope path pattern.");
  EXPECT_EQ(pattern_text, expected_pattern);

  // The variables, in the order the text names them.
  const std::string lead = "The variables are: ";
  // The list runs from the lead to the final period, which is dropped. It is split on ", ", and at
  // the last item find returns npos, so substr takes the rest.
  const size_t at = path_text.find(lead);
  ASSERT_NE(at, std::string::npos);
  ASSERT_TRUE(path_text.ends_with("."));
  std::string list = path_text.substr(at + lead.size());
  list.pop_back();
  Strings named;
  for (size_t from = 0;;) {
    size_t comma = list.find(", ", from);
    named.push_back(list.substr(from, comma - from));
    if (comma == std::string::npos) break;
    from = comma + 2;
  }
  EXPECT_EQ(named, (Strings{"`$AUDIO`", "`$CACHE`", "`$CONFIG`", "`$DATA`", "`$LOCALDATA`",
                            "`$DESKTOP`", "`$DOCUMENT`", "`$DOWNLOAD`", "`$EXE`", "`$FONT`",
                            "`$HOME`", "`$PICTURE`", "`$PUBLIC`", "`$RUNTIME`", "`$TEMPLATE`",
                            "`$VIDEO`", "`$RESOURCE`", "`$APP`", "`$LOG`", "`$TEMP`",
                            "`$APPCONFIG`", "`$APPDATA`", "`$APPLOCALDATA`", "`$APPCACHE`",
                            "`$APPLOG`"}));
}

}  // namespace
