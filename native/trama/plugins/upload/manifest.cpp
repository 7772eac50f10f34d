// The upload plugin's permissions: the two command permissions of each command, and a default
// set that enables both.
#include "trama/manifests.hpp"

namespace trama::manifests {

PermissionManifest upload() {
  static constexpr std::string_view commands[] = {"download", "upload"};
  static constexpr std::string_view defaults[] = {"allow-upload", "allow-download"};
  return command_permission_manifest(commands,
                                     "This permission set configures what kind of\n"
                                     "operations are available from the upload plugin.\n"
                                     "\n"
                                     "#### Granted Permissions\n"
                                     "\n"
                                     "All operations are enabled by default.\n"
                                     "\n",
                                     defaults);
}

}  // namespace trama::manifests
