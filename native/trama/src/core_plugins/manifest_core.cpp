// The framework's built-in plugins as a whole: a default set that names each built-in plugin's
// default set by its qualified reference, and nothing else.
#include "trama/manifests.hpp"

namespace trama::manifests {

namespace {

constexpr std::string_view members[] = {
    "core:path:default",      "core:event:default", "core:window:default",
    "core:webview:default",   "core:app:default",   "core:image:default",
    "core:resources:default", "core:menu:default",  "core:tray:default",
};

}  // namespace

PermissionManifest core() {
  std::string description = "Default core plugins set which includes:\n";
  for (std::string_view member : members) {
    description += "- '";
    description += member;
    description += "'\n";
  }
  PermissionManifest manifest;
  manifest.default_set = default_permission_set(description, members);
  return manifest;
}

}  // namespace trama::manifests
