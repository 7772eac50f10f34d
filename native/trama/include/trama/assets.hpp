#pragma once
// The store of the page's assets, embedded in the program.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace trama {

// The operations of an asset store.
class Assets {
 public:
  virtual ~Assets() = default;
  // The asset's inflated bytes, or nothing when no asset has exactly that key.
  virtual std::optional<std::vector<std::uint8_t>> get_asset(std::string_view key) const = 0;
};

}  // namespace trama
