#include "trama/manifests.hpp"

namespace trama::manifests {

// To be filled: the file-system plugin's permissions, scope permissions, sets and schema.
PermissionManifest fs() { return {}; }

}  // namespace trama::manifests
