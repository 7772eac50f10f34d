#pragma once
// Parts of the context that the build generates from the project's files.
#include <cstdint>
#include <span>

#include "trama/assets.hpp"
#include "trama/config.hpp"

namespace varneler_lib::generated {

// From pendrel.conf.json.
trama::Config configuration();
// From icons/window-icon.rgba: 32 × 32 pixels, RGBA.
std::span<const std::uint8_t> window_icon_rgba();
// From the page's build output: the asset table with its index and content hashes.
const trama::AssetTable& asset_table();

}  // namespace varneler_lib::generated
