#pragma once
// The store of the page's assets, embedded in the program: each asset is one Brotli stream in
// constant data, found through a perfect hash that the build computes.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace trama {

struct AssetEntry {
  std::string_view key;                 // "/" and the file's path in the built front-end
  std::span<const std::uint8_t> bytes;  // the file, compressed as one Brotli stream
};

enum class ContentHashKind { Script };

struct ContentHash {
  ContentHashKind kind;
  std::string_view value;  // a hash source of a content-security policy: "'sha256-…'"
};

struct PageContentHashes {
  std::string_view page;  // an asset key
  std::span<const ContentHash> hashes;
};

// The perfect hash over the keys: the key's hash selects a displacement pair, and the pair with
// the hash selects a slot, which names the entry whose key is then compared in full.
struct Displacement {
  std::uint32_t d1;
  std::uint32_t d2;
};

struct AssetTable {
  std::uint64_t seed = 0;
  std::span<const Displacement> displacements;
  std::span<const std::uint32_t> slots;  // slot -> index into entries; as many as entries
  std::span<const AssetEntry> entries;   // in stored order
  std::span<const ContentHash> global_hashes;
  std::span<const PageContentHashes> page_hashes;
};

// The operations of an asset store.
class Assets {
 public:
  virtual ~Assets() = default;
  // The asset's inflated bytes, or nothing when no asset has exactly that key or its stream
  // cannot be inflated. Nothing is cached: every call inflates anew.
  virtual std::optional<std::vector<std::uint8_t>> get_asset(std::string_view key) const = 0;
  // Every asset in stored order, with its compressed bytes.
  virtual std::span<const AssetEntry> iter_assets() const = 0;
  // The hashes that apply to the page: the global ones, then those stored for that page.
  virtual std::vector<ContentHash> content_hashes_for(std::string_view page) const = 0;
};

// The store over constant tables that the build generates; it copies none of them.
class AssetStore final : public Assets {
 public:
  explicit AssetStore(const AssetTable& table) : table_(table) {}
  std::optional<std::vector<std::uint8_t>> get_asset(std::string_view key) const override;
  std::span<const AssetEntry> iter_assets() const override { return table_.entries; }
  std::vector<ContentHash> content_hashes_for(std::string_view page) const override;
  const AssetTable& table() const { return table_; }

 private:
  AssetTable table_;
};

std::string_view content_hash_kind_name(ContentHashKind kind);

}  // namespace trama
