#pragma once
// The permission manifests of the framework's plugins, built from constant tables.
#include "trama/manifest.hpp"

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

PermissionManifest dialog();
PermissionManifest fs();
PermissionManifest opener();
PermissionManifest shell();
PermissionManifest upload();

// All fifteen, built one after another in the order of their keys.
ManifestMap all();

}  // namespace trama::manifests
