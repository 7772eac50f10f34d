#pragma once
// The framework's own plugins.
#include <memory>
#include <string_view>

#include "trama/plugin.hpp"

namespace trama {

// trama's own version, answered by "plugin:app|trama_version".
inline constexpr std::string_view kTramaVersion = "0.1.0";

// The core plugin of that name: "path" and "app" serve their commands, the others none.
std::unique_ptr<Plugin> core_plugin(std::string_view name);

}  // namespace trama
