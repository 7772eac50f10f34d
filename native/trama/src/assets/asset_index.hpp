#pragma once
// The insides of the asset store, for trama's own sources, its asset generator and its tests:
// the key hash of the perfect-hash index, the slot lookup and the Brotli inflater.
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "trama/assets.hpp"

namespace trama {

// The three parts of a key's hash that the index uses.
struct KeyHash {
  std::uint32_t g;
  std::uint32_t f1;
  std::uint32_t f2;
};
KeyHash hash_key(std::string_view key, std::uint64_t seed);
// The slot that a key with this hash lands on, for the displacement pair.
inline std::uint32_t displaced_slot(const KeyHash& h, Displacement d, std::uint32_t slots) {
  return static_cast<std::uint32_t>((h.f2 + h.f1 * d.d1 + d.d2) % slots);
}

// SipHash with c compression and d finalisation rounds, 128-bit output (first, second word).
struct Hash128 {
  std::uint64_t lo;
  std::uint64_t hi;
};
Hash128 siphash128(int c_rounds, int d_rounds, std::uint64_t k0, std::uint64_t k1,
                   std::string_view data);
std::uint64_t siphash64(int c_rounds, int d_rounds, std::uint64_t k0, std::uint64_t k1,
                        std::string_view data);

// The index of the entry with exactly this key, if there is one: one hash, one comparison.
std::optional<std::size_t> find_entry(const AssetTable& table, std::string_view key);

// Inflates one whole Brotli stream, or nothing when it is damaged, truncated or followed by
// further bytes.
std::optional<std::vector<std::uint8_t>> inflate(std::span<const std::uint8_t> stream);

}  // namespace trama
