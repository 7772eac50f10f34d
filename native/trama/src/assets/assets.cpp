/*
 * Looks up and decompresses embedded assets. A key is hashed with keyed SipHash. One part of the
 * hash picks a displacement pair, which together with the other two parts picks a slot. That slot
 * names the only entry the key can be, and the entry's stored key is then compared. get_asset
 * inflates the entry's Brotli stream whole on every call. A page's content hashes are the global
 * ones followed by the page's own.
 */
#include "trama/assets.hpp"

#include "assets/asset_index.hpp"

#include <brotli/decode.h>

#include <cstring>
#include <memory>
#include <new>

namespace trama {
namespace {

constexpr std::size_t kWorkBuffer = 4096;

// b must lie between 1 and 63, because a shift by 64 is undefined.
inline std::uint64_t rotl(std::uint64_t x, int b) { return (x << b) | (x >> (64 - b)); }

struct SipState {
  std::uint64_t v0, v1, v2, v3;
  void round() {
    v0 += v1; v1 = rotl(v1, 13); v1 ^= v0; v0 = rotl(v0, 32);
    v2 += v3; v3 = rotl(v3, 16); v3 ^= v2;
    v0 += v3; v3 = rotl(v3, 21); v3 ^= v0;
    v2 += v1; v1 = rotl(v1, 17); v1 ^= v2; v2 = rotl(v2, 32);
  }
};

inline std::uint64_t load_le(const unsigned char* p, std::size_t n) {
  std::uint64_t v = 0;
  for (std::size_t i = 0; i < n; ++i) v |= static_cast<std::uint64_t>(p[i]) << (8 * i);
  return v;
}

// The compression of SipHash, leaving the state ready for finalisation.
SipState sip_compress(int c_rounds, std::uint64_t k0, std::uint64_t k1, std::string_view data,
                      bool wide) {
  SipState s{k0 ^ 0x736f6d6570736575ULL, k1 ^ 0x646f72616e646f6dULL, k0 ^ 0x6c7967656e657261ULL,
             k1 ^ 0x7465646279746573ULL};
  // The 128-bit form alters v1 here and uses different finalisation constants, so its output
  // differs from the 64-bit form.
  if (wide) s.v1 ^= 0xee;
  const auto* p = reinterpret_cast<const unsigned char*>(data.data());
  // Whole 8-byte words are absorbed first, each read little-endian.
  const std::size_t full = data.size() / 8 * 8;
  auto absorb = [&](std::uint64_t m) {
    s.v3 ^= m;
    for (int i = 0; i < c_rounds; ++i) s.round();
    s.v0 ^= m;
  };
  for (std::size_t i = 0; i < full; i += 8) absorb(load_le(p + i, 8));
  // The last word holds the 0 to 7 remaining bytes, with the length's low byte in the top byte.
  // For example, 11 bytes leave 3 in this word and put 11 in bits 56 to 63.
  absorb(load_le(p + full, data.size() - full) | (static_cast<std::uint64_t>(data.size()) << 56));
  return s;
}

}  // namespace

std::uint64_t siphash64(int c_rounds, int d_rounds, std::uint64_t k0, std::uint64_t k1,
                        std::string_view data) {
  SipState s = sip_compress(c_rounds, k0, k1, data, false);
  s.v2 ^= 0xff;
  for (int i = 0; i < d_rounds; ++i) s.round();
  return s.v0 ^ s.v1 ^ s.v2 ^ s.v3;
}

Hash128 siphash128(int c_rounds, int d_rounds, std::uint64_t k0, std::uint64_t k1,
                   std::string_view data) {
  SipState s = sip_compress(c_rounds, k0, k1, data, true);
  s.v2 ^= 0xee;
  for (int i = 0; i < d_rounds; ++i) s.round();
  // The low word is taken after the first finalisation; v1 is then altered and the rounds are run
  // again for the high word.
  const std::uint64_t lo = s.v0 ^ s.v1 ^ s.v2 ^ s.v3;
  s.v1 ^= 0xdd;
  for (int i = 0; i < d_rounds; ++i) s.round();
  return {lo, s.v0 ^ s.v1 ^ s.v2 ^ s.v3};
}

KeyHash hash_key(std::string_view key, std::uint64_t seed) {
  // SipHash-1-3 keyed with the seed.
  const Hash128 h = siphash128(1, 3, seed, 0, key);
  // g is the high half of the low word, f1 its low half, and f2 the low half of the high word.
  return {static_cast<std::uint32_t>(h.lo >> 32), static_cast<std::uint32_t>(h.lo),
          static_cast<std::uint32_t>(h.hi)};
}

std::optional<std::size_t> find_entry(const AssetTable& table, std::string_view key) {
  // An empty table has no slot to land on, so every lookup misses.
  if (table.entries.empty() || table.displacements.empty()) return std::nullopt;
  const KeyHash h = hash_key(key, table.seed);
  // For example, with g = 10 and 4 displacement pairs, pair 2 is used, and the slot then follows
  // from f1, f2 and that pair.
  const Displacement d = table.displacements[h.g % table.displacements.size()];
  const std::size_t index =
      table.slots[displaced_slot(h, d, static_cast<std::uint32_t>(table.slots.size()))];
  // Every key lands on some slot, so comparing the stored key is what rejects keys that are not in
  // the table.
  if (table.entries[index].key != key) return std::nullopt;
  return index;
}

std::optional<std::vector<std::uint8_t>> inflate(std::span<const std::uint8_t> stream) {
  std::unique_ptr<BrotliDecoderState, decltype(&BrotliDecoderDestroyInstance)> decoder(
      BrotliDecoderCreateInstance(nullptr, nullptr, nullptr), &BrotliDecoderDestroyInstance);
  // A decoder that cannot be created is treated as out of memory.
  if (!decoder) throw std::bad_alloc();

  std::vector<std::uint8_t> out;
  out.reserve(stream.size());
  std::uint8_t work[kWorkBuffer];
  std::size_t offset = 0;
  BrotliDecoderResult result = BROTLI_DECODER_RESULT_NEEDS_MORE_INPUT;
  while (true) {
    // Input in slices of at most one work buffer.
    std::size_t available_in = std::min(kWorkBuffer, stream.size() - offset);
    const std::uint8_t* next_in = stream.data() + offset;
    // If input has run out while the decoder still wants more, the stream is truncated.
    if (result == BROTLI_DECODER_RESULT_NEEDS_MORE_INPUT && available_in == 0) return std::nullopt;
    std::size_t available_out = sizeof work;
    std::uint8_t* next_out = work;
    result = BrotliDecoderDecompressStream(decoder.get(), &available_in, &next_in, &available_out,
                                           &next_out, nullptr);
    // The decoder advances next_in, and offset follows how much input it consumed.
    offset = static_cast<std::size_t>(next_in - stream.data());
    // Whatever the decoder wrote into work is kept, including on the final call.
    out.insert(out.end(), work, next_out);
    if (result == BROTLI_DECODER_RESULT_ERROR) return std::nullopt;
    if (result == BROTLI_DECODER_RESULT_SUCCESS)
      // One stream and nothing behind it.
      return offset == stream.size() ? std::optional(std::move(out)) : std::nullopt;
  }
}

std::optional<std::vector<std::uint8_t>> AssetStore::get_asset(std::string_view key) const {
  const auto index = find_entry(table_, key);
  if (!index) return std::nullopt;
  // Decompressed afresh on each call; a damaged stream makes the asset unavailable.
  return inflate(table_.entries[*index].bytes);
}

std::vector<ContentHash> AssetStore::content_hashes_for(std::string_view page) const {
  std::vector<ContentHash> hashes(table_.global_hashes.begin(), table_.global_hashes.end());
  for (const PageContentHashes& p : table_.page_hashes)
    if (p.page == page) hashes.insert(hashes.end(), p.hashes.begin(), p.hashes.end());
  return hashes;
}

// The switch names every enumerator; "unknown" answers any other value.
std::string_view content_hash_kind_name(ContentHashKind kind) {
  switch (kind) {
    case ContentHashKind::Script: return "script";
  }
  return "unknown";
}

}  // namespace trama
