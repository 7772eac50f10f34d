#pragma once
// The record that the build of a program fixes and hands to the framework.
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "trama/acl.hpp"
#include "trama/assets.hpp"
#include "trama/config.hpp"
#include "trama/error.hpp"

namespace trama {

struct SemVer {
  std::uint64_t major = 0;
  std::uint64_t minor = 0;
  std::uint64_t patch = 0;
  std::string pre;    // pre-release part, empty when there is none
  std::string build;  // build metadata, empty when there is none
  bool operator==(const SemVer&) const = default;
  std::string to_string() const;
};

// Parses "MAJOR.MINOR.PATCH[-PRE][+BUILD]" (no leading zeros, no blanks).
Result<SemVer> parse_semver(std::string_view text);

struct Icon {
  std::span<const std::uint8_t> rgba;  // width × height pixels, 4 bytes each
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

struct PackageDetails {
  std::string name;
  SemVer version;
  std::string_view authors;
  std::string_view description;
  std::string_view package_name;
};

struct AppContext {
  Config configuration;
  PackageDetails package;
  std::optional<std::vector<std::uint8_t>> application_icon;
  std::optional<Icon> window_icon;
  std::unique_ptr<Assets> asset_store;
  AccessAuthority authority;
  std::optional<std::vector<std::string_view>> plugin_page_scripts;
};

}  // namespace trama
