#pragma once
// Parts of the context that the build generates from the project's files.
#include <cstdint>
#include <span>

#include "trama/acl.hpp"
#include "trama/assets.hpp"
#include "trama/config.hpp"

namespace varneler_lib::generated {

// From pendrel.conf.json.
trama::Config configuration();
// From icons/window-icon.rgba: 32 × 32 pixels, RGBA.
std::span<const std::uint8_t> window_icon_rgba();
// From the page's build output: the asset table with its index and content hashes.
const trama::AssetTable& asset_table();

// From capabilities/main.json, resolved against the permission manifests: one row per entry,
// the window patterns still as text.
std::span<const trama::GrantRow> allowed_command_rows();
std::span<const trama::GrantRow> denied_command_rows();
trama::CommandScopes command_scopes();
trama::GlobalScopes global_scopes();

}  // namespace varneler_lib::generated
