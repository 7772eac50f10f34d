#pragma once
// The permission manifests of the framework's plugins, built from constant tables.
#include "trama/manifest.hpp"
#include "trama/registered_manifests.hpp"

namespace trama::manifests {

// The built-in plugins as a whole: a default set of qualified references alone.
PermissionManifest core();
PermissionManifest core_app();
PermissionManifest core_event();
PermissionManifest core_image();
PermissionManifest core_menu();
PermissionManifest core_path();
PermissionManifest core_resources();
PermissionManifest core_tray();
PermissionManifest core_webview();
PermissionManifest core_window();

// The plugins' manifests, `trama::manifests::<name>()`, are declared with plugin_manifests(), from
// the registration list of trama's CMakeLists.txt (dialog, fs, opener, shell, upload).

// The core's and the plugins', built one after another in the order of their keys.
ManifestMap all();

}  // namespace trama::manifests
