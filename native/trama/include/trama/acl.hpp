#pragma once
// The access authority: the lists of allowed and denied plugin commands that the build resolved
// from the program's access configuration and the permission manifests, the scopes that go with
// them, and the manifests themselves.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

#include "trama/glob.hpp"
#include "trama/manifest.hpp"

namespace trama {

// Where a page comes from: the program's own asset store, or another address.
struct Origin {
  enum class Kind { local, remote };
  Kind kind = Kind::local;
  std::vector<Glob> urls;  // remote only: the page addresses it stands for
  bool operator==(const Origin&) const = default;
};

// The origin of a calling page.
struct CallOrigin {
  Origin::Kind kind = Origin::Kind::local;
  std::string url;  // remote only
};

// One entry of the allowed or the denied list.
struct CommandGrant {
  std::optional<std::uint64_t> scope_key;  // an entry of the command scopes
  std::vector<Glob> window_patterns;
  std::vector<Glob> webview_patterns;
  Origin origin;
  bool operator==(const CommandGrant&) const = default;
};

// Command key ("plugin:<name>|<command>") to its entries, in byte order of the keys.
using CommandGrants = std::map<std::string, std::vector<CommandGrant>, std::less<>>;

struct ScopeEntries {
  std::vector<ScopeValue> allow;
  std::vector<ScopeValue> deny;
  bool operator==(const ScopeEntries&) const = default;
};

using CommandScopes = std::map<std::uint64_t, ScopeEntries>;
// Plugin name to the entries that hold for all of its commands.
using GlobalScopes = std::map<std::string, ScopeEntries, std::less<>>;

// One entry of the allowed or denied list as constant data, before its patterns are compiled;
// the build writes these tables for the program's own pages.
struct GrantRow {
  std::string_view command;
  std::span<const std::string_view> window_patterns;
  std::span<const std::string_view> webview_patterns;
  std::optional<std::uint64_t> scope_key;
};

// The key under which a manifest of the application's own commands would stand.
inline constexpr std::string_view app_manifest_key = "__app-acl__";

class AccessAuthority {
 public:
  // An authority that admits nothing.
  AccessAuthority() = default;

  const ManifestMap& manifests() const { return manifests_; }
  const CommandGrants& allowed() const { return allowed_; }
  const CommandGrants& denied() const { return denied_; }
  const CommandScopes& command_scopes() const { return command_scopes_; }
  const GlobalScopes& global_scopes() const { return global_scopes_; }

  // Whether the manifests hold one for the application's own commands.
  bool has_app_manifest() const;

  // The entries that admit a call of the command key from the window and webview with these
  // labels and a page of this origin, in their stored order; nothing when the key is denied,
  // not allowed, or no entry applies.
  std::optional<std::vector<CommandGrant>> admitting_entries(std::string_view key,
                                                             std::string_view window,
                                                             std::string_view webview,
                                                             const CallOrigin& origin) const;

  // The framework's scope caches: the form T in which a plugin reads the scope entries of its
  // global scope, or of one command scope, made once by make() and kept for the rest of the
  // run. An unknown plugin or key stands for empty entries. Thread-safe.
  template <class T, class Make>
  std::shared_ptr<const T> global_scope(std::string_view plugin, Make make) const {
    return std::static_pointer_cast<const T>(cached(false, std::string(plugin), 0, typeid(T),
        [&](const ScopeEntries& entries) -> std::shared_ptr<const void> {
          return std::make_shared<const T>(make(entries));
        }));
  }
  template <class T, class Make>
  std::shared_ptr<const T> command_scope(std::uint64_t key, Make make) const {
    return std::static_pointer_cast<const T>(cached(true, {}, key, typeid(T),
        [&](const ScopeEntries& entries) -> std::shared_ptr<const void> {
          return std::make_shared<const T>(make(entries));
        }));
  }

 private:
  struct ScopeCaches;
  std::shared_ptr<const void> cached(
      bool command, std::string plugin, std::uint64_t key, std::type_index type,
      const std::function<std::shared_ptr<const void>(const ScopeEntries&)>& make) const;

  friend AccessAuthority new_access_authority(ManifestMap, CommandGrants, CommandGrants,
                                              CommandScopes, GlobalScopes);
  ManifestMap manifests_;
  CommandGrants allowed_;
  CommandGrants denied_;
  CommandScopes command_scopes_;
  GlobalScopes global_scopes_;
  std::shared_ptr<ScopeCaches> caches_ = make_scope_caches();
  static std::shared_ptr<ScopeCaches> make_scope_caches();
};

AccessAuthority new_access_authority(ManifestMap manifests, CommandGrants allowed,
                                     CommandGrants denied, CommandScopes command_scopes,
                                     GlobalScopes global_scopes);

}  // namespace trama
