#pragma once
// The file-system scope: the paths that the fs plugin's commands may touch.
//
// A "path" entry of the scope is a pattern of absolute paths that begins with a base-directory
// variable ("$RESOURCE/**"): "/**" admits everything below a folder, "*" and "?" never cross a
// "/", a pattern without a wildcard admits exactly the path it names. Letter case counts, as it
// does on the file systems of this platform. Paths are matched in canonical form (no symbolic
// link, no "." or ".."), so that a link inside the scope that points outside is judged by where
// it points. The webview's own data folder ("$APPLOCALDATA/webview") is never within the scope;
// the program's executable and its web process extension folder are not within it for writing.
#include <mutex>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "trama/acl.hpp"
#include "trama/glob.hpp"
#include "trama/paths.hpp"

namespace trama {

// Compiled allow and deny patterns of one set of scope entries.
struct FsPatterns {
  std::vector<Glob> allow;
  std::vector<Glob> deny;
};

// The patterns of the entries' "path" values (an object {"path": …} or a bare text), each
// variable resolved; an entry whose variable names no directory of this system admits nothing.
FsPatterns compile_fs_patterns(const ScopeEntries& entries, const DirectoryEnv& env,
                               std::string_view identifier);

enum class FsAccess { read, write };

class FsScope {
 public:
  // The scope of the authority's global "fs" entries (and the command scopes of the entries that
  // admit a call), with base directories resolved in env for the application `identifier`.
  FsScope(const AccessAuthority& authority, DirectoryEnv env, std::string identifier);

  // Whether the canonical path lies within the scope for a call admitted by these entries: a file
  // admitted at run time, or a path that an allow pattern admits and no deny pattern does.
  bool allows(std::string_view canonical, std::span<const CommandGrant> admitting = {},
              FsAccess access = FsAccess::read) const;

  // Admits one more file (that path only) for the rest of the run.
  void admit_file(std::string canonical);

 private:
  const AccessAuthority& authority_;
  DirectoryEnv env_;
  std::string identifier_;
  mutable std::once_flag excluded_once_;
  mutable std::vector<Glob> excluded_;    // for reading and writing
  mutable std::vector<Glob> unwritable_;  // for writing
  mutable std::mutex lock_;
  std::set<std::string, std::less<>> admitted_;
};

// The canonical form of a path that may not exist yet: the real path of the path itself when it
// exists, otherwise that of its nearest existing folder followed by the rest (lexically
// normalised); relative paths are taken from the working directory.
std::string canonical_path(std::string_view path);

// The path that an open descriptor names (its entry under /proc/self/fd); nullopt when unknown.
std::optional<std::string> descriptor_path(int fd);

}  // namespace trama
