/*
 * Decides whether a filesystem path lies inside the app's scope. Scope entries are compiled into
 * path-mode globs, and a leading variable is replaced by its escaped canonical base folder.
 * FsScope::allows first rejects the fixed excluded and write-protected folders. It then accepts
 * files admitted earlier through admit_file. Otherwise it checks the global "fs" scope and each
 * admitting grant's command scope, where any deny wins. Paths are compared in the canonical form
 * that canonical_path and descriptor_path produce.
 */
#include "trama/fs_scope.hpp"

#include <climits>
#include <cstdlib>
#include <unistd.h>

#include <algorithm>
#include <memory>

namespace trama {
namespace {

// In path mode "*" and "?" stop at "/", "**" crosses folders, and letters match case-sensitively.
constexpr GlobOptions kPathGlob{.path = true, .ascii_case_fold = false};

// A folder's name as a pattern that matches it literally.
std::string escape_glob(std::string_view text) {
  std::string out;
  for (char c : text) {
    // Each special character is wrapped in a one-member class, so "a*b" becomes "a[*]b", which
    // matches only a literal star.
    if (c == '*' || c == '?' || c == '[')
      out += std::string("[") + c + "]";
    else
      out += c;
  }
  return out;
}

// realpath allocates the result buffer and free releases it. nullopt means the path does not exist
// or cannot be resolved.
std::optional<std::string> real_path(const std::string& path) {
  std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(path.c_str(), nullptr),
                                                       &std::free);
  if (!resolved) return std::nullopt;
  return std::string(resolved.get());
}

std::string absolute(std::string_view path) {
  if (path.starts_with('/')) return std::string(path);
  // A relative path is joined to the working directory, or to "/" when that is unknown.
  return working_dir().value_or("/") + "/" + std::string(path);
}

// The real path of the nearest existing ancestor followed by the rest, lexically normalised.
std::string canonical_form(std::string_view path) {
  const std::string lexical = normalize_path(absolute(path));
  if (auto real = real_path(lexical)) return *real;
  std::string head = lexical;
  // Walks up one component at a time. For example, with "/a/b/c" missing and "/a" resolving to
  // "/x", head goes "/a/b", then "/a", and the result is "/x" + "/b/c".
  while (true) {
    const auto slash = head.rfind('/');
    // With no existing ancestor at all, the lexical form is returned unchanged.
    if (slash == std::string::npos || head == "/") return lexical;
    head = slash == 0 ? "/" : head.substr(0, slash);
    if (auto real = real_path(head))
      return (*real == "/" ? std::string() : *real) + lexical.substr(head == "/" ? 0 : head.size());
  }
}

// An entry is either a string or an object with a "path" string. Anything else, an unknown base
// variable or a bad pattern yields nullopt, and the entry is left out.
std::optional<Glob> compile_entry(const ScopeValue& value, const DirectoryEnv& env,
                                  std::string_view identifier) {
  const ScopeValue* text = &value;
  if (value.is_object()) {
    auto path = value.find("path");
    if (path == value.end()) return std::nullopt;
    text = &*path;
  }
  if (!text->is_string()) return std::nullopt;
  const std::string& pattern = text->get_ref<const std::string&>();
  std::string compiled;
  if (pattern.starts_with('$')) {
    const auto end = pattern.find('/');
    const std::string variable = pattern.substr(0, end);
    auto folder = base_directory_path(variable, env, identifier);
    if (!folder) return std::nullopt;
    // The base is canonicalised so that it agrees with the canonical paths that allows receives.
    std::string base = canonical_form(*folder);
    compiled = escape_glob(base);
    if (end != std::string::npos) {
      if (!compiled.ends_with('/')) compiled += '/';
      compiled += pattern.substr(end + 1);
    }
  } else {
    compiled = pattern;
  }
  auto glob = Glob::compile(compiled, kPathGlob);
  if (!glob) return std::nullopt;
  return std::move(glob.value());
}

// The folder or file itself (as it really lies), and with `below` everything in it.
void add_literal(std::vector<Glob>& patterns, const std::optional<std::string>& path, bool below) {
  if (!path) return;
  const std::string base = escape_glob(canonical_form(*path));
  for (std::string pattern : {base, (base.ends_with('/') ? base : base + "/") + "**"}) {
    if (auto glob = Glob::compile(pattern, kPathGlob)) patterns.push_back(std::move(glob.value()));
    if (!below) break;
  }
}

bool any_matches(const std::vector<Glob>& patterns, std::string_view path) {
  return std::any_of(patterns.begin(), patterns.end(),
                     [&](const Glob& g) { return g.matches(path); });
}

}  // namespace

// Entries that do not compile are dropped from both the allow and the deny lists.
FsPatterns compile_fs_patterns(const ScopeEntries& entries, const DirectoryEnv& env,
                               std::string_view identifier) {
  FsPatterns patterns;
  for (const ScopeValue& value : entries.allow)
    if (auto glob = compile_entry(value, env, identifier)) patterns.allow.push_back(std::move(*glob));
  for (const ScopeValue& value : entries.deny)
    if (auto glob = compile_entry(value, env, identifier)) patterns.deny.push_back(std::move(*glob));
  return patterns;
}

FsScope::FsScope(const AccessAuthority& authority, DirectoryEnv env, std::string identifier)
    : authority_(authority), env_(std::move(env)), identifier_(std::move(identifier)) {}

// canonical must already be in canonical form. The scope keys of the admitting grants add their
// command scopes to the global one.
bool FsScope::allows(std::string_view canonical, std::span<const CommandGrant> admitting,
                     FsAccess access) const {
  // The webview keeps its data (cookies, storage, caches) in its folder; the executable and the
  // module that every web process loads must not be replaced. Compiled on first use like the
  // scope's own patterns, so that all see the folders as they then are.
  std::call_once(excluded_once_, [&] {
    add_literal(excluded_, webview_data_folder(env_, identifier_), true);
    add_literal(unwritable_, env_.executable, false);
    add_literal(unwritable_, web_extension_folder(env_), true);
  });
  // These checks come first, so excluded folders lose even against admitted files and explicit
  // allows.
  if (any_matches(excluded_, canonical)) return false;
  if (access == FsAccess::write && any_matches(unwritable_, canonical)) return false;
  {
    std::lock_guard lock(lock_);
    // A file admitted by admit_file passes without consulting the scopes, but the exclusions above
    // still apply.
    if (admitted_.find(canonical) != admitted_.end()) return true;
  }
  // The authority calls this to build a scope's patterns from its raw entries.
  const auto make = [&](const ScopeEntries& entries) {
    return compile_fs_patterns(entries, env_, identifier_);
  };
  std::vector<std::shared_ptr<const FsPatterns>> scopes{
      authority_.global_scope<FsPatterns>("fs", make)};
  for (const CommandGrant& grant : admitting)
    if (grant.scope_key) scopes.push_back(authority_.command_scope<FsPatterns>(*grant.scope_key, make));
  bool allowed = false;
  // A deny in any scope ends the check at once. An allow needs a match in at least one scope,
  // global or command.
  for (const auto& scope : scopes) {
    if (any_matches(scope->deny, canonical)) return false;
    allowed = allowed || any_matches(scope->allow, canonical);
  }
  return allowed;
}

// lock_ guards admitted_ against allows running concurrently.
void FsScope::admit_file(std::string canonical) {
  std::lock_guard lock(lock_);
  admitted_.insert(std::move(canonical));
}

std::string canonical_path(std::string_view path) {
  // A path that exists is resolved fully; otherwise only its nearest existing ancestor is
  // resolved.
  if (auto real = real_path(absolute(path))) return *real;
  return canonical_form(path);
}

std::optional<std::string> descriptor_path(int fd) {
  const std::string link = "/proc/self/fd/" + std::to_string(fd);
  std::string target(PATH_MAX, '\0');
  const ssize_t n = ::readlink(link.c_str(), target.data(), target.size());
  // A result that fills the whole buffer may have been cut short, so it is refused along with
  // errors.
  if (n <= 0 || static_cast<std::size_t>(n) >= target.size()) return std::nullopt;
  target.resize(static_cast<std::size_t>(n));
  if (!target.starts_with('/')) return std::nullopt;  // a pipe, a socket, an anonymous file
  return target;
}

}  // namespace trama
