// The dialog plugin's permissions: the two command permissions of each dialog command, and a
// default set that enables every kind of dialog.
#include "trama/manifests.hpp"

namespace trama::manifests {

PermissionManifest dialog() {
  static constexpr std::string_view commands[] = {"ask", "confirm", "message", "open", "save"};
  static constexpr std::string_view defaults[] = {"allow-ask", "allow-confirm", "allow-message",
                                                  "allow-save", "allow-open"};
  return command_permission_manifest(commands,
                                     "This permission set configures the types of dialogs\n"
                                     "available from the dialog plugin.\n"
                                     "\n"
                                     "#### Granted Permissions\n"
                                     "\n"
                                     "All dialog types are enabled.\n"
                                     "\n"
                                     "\n",
                                     defaults);
}

}  // namespace trama::manifests
