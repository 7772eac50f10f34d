#include "trama/plugin.hpp"

namespace trama {

Result<std::unique_ptr<Plugin>> checked_plugin(std::unique_ptr<Plugin> plugin) {
  for (std::string_view reserved : kReservedPluginNames)
    if (plugin->name() == reserved)
      return fail("plugin identifier `" + plugin->name() + "` is reserved");
  return plugin;
}

}  // namespace trama
