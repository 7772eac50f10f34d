// The manifests of the built-in plugins other than the window plugin: the two command
// permissions of every command and a default set in an order of its own.
#include "trama/manifests.hpp"

namespace trama::manifests {

namespace {

// Shared by every default set built in this file.
constexpr std::string_view default_description = "Default permissions for the plugin.";

// The manifests below differ only in their two lists. Command names are snake_case and kept in
// alphabetical order. Default members name permissions as "allow-" plus the command with
// underscores turned into dashes, so resolve_directory becomes allow-resolve-directory.
PermissionManifest build(std::span<const std::string_view> commands,
                         std::span<const std::string_view> default_members) {
  return command_permission_manifest(commands, default_description, default_members);
}

}  // namespace

// The default set grants only the three read-only commands that commands.cpp serves for "app".
// app_hide, app_show, default_window_icon and set_app_theme must be granted explicitly.
PermissionManifest core_app() {
  static constexpr std::string_view commands[] = {
      "app_hide",      "app_show", "default_window_icon", "name", "set_app_theme",
      "trama_version", "version",
  };
  static constexpr std::string_view defaults[] = {"allow-version", "allow-name",
                                                  "allow-trama-version"};
  return build(commands, defaults);
}

// All four event commands are in the default set.
PermissionManifest core_event() {
  static constexpr std::string_view commands[] = {"emit", "emit_to", "listen", "unlisten"};
  static constexpr std::string_view defaults[] = {"allow-listen", "allow-unlisten", "allow-emit",
                                                  "allow-emit-to"};
  return build(commands, defaults);
}

// All five image commands are in the default set.
PermissionManifest core_image() {
  static constexpr std::string_view commands[] = {"from_bytes", "from_path", "new", "rgba", "size"};
  static constexpr std::string_view defaults[] = {"allow-new", "allow-from-bytes",
                                                  "allow-from-path", "allow-rgba", "allow-size"};
  return build(commands, defaults);
}

// Every one of the 22 menu commands has its allow permission in the default set, listed in an
// order that differs from the command list.
PermissionManifest core_menu() {
  static constexpr std::string_view commands[] = {
      "append",
      "create_default",
      "get",
      "insert",
      "is_checked",
      "is_enabled",
      "items",
      "new",
      "popup",
      "prepend",
      "remove",
      "remove_at",
      "set_accelerator",
      "set_as_app_menu",
      "set_as_help_menu_for_nsapp",
      "set_as_window_menu",
      "set_as_windows_menu_for_nsapp",
      "set_checked",
      "set_enabled",
      "set_icon",
      "set_text",
      "text",
  };
  static constexpr std::string_view defaults[] = {
      "allow-new",
      "allow-append",
      "allow-prepend",
      "allow-insert",
      "allow-remove",
      "allow-remove-at",
      "allow-items",
      "allow-get",
      "allow-popup",
      "allow-create-default",
      "allow-set-as-app-menu",
      "allow-set-as-window-menu",
      "allow-text",
      "allow-set-text",
      "allow-is-enabled",
      "allow-set-enabled",
      "allow-set-accelerator",
      "allow-set-as-windows-menu-for-nsapp",
      "allow-set-as-help-menu-for-nsapp",
      "allow-is-checked",
      "allow-set-checked",
      "allow-set-icon",
  };
  return build(commands, defaults);
}

// All eight commands of the path plugin in commands.cpp are granted by default.
PermissionManifest core_path() {
  static constexpr std::string_view commands[] = {
      "basename", "dirname",   "extname", "is_absolute",
      "join",     "normalize", "resolve", "resolve_directory",
  };
  static constexpr std::string_view defaults[] = {
      "allow-resolve-directory", "allow-resolve", "allow-normalize", "allow-join",
      "allow-dirname",           "allow-extname", "allow-basename",  "allow-is-absolute",
  };
  return build(commands, defaults);
}

// The single close command is granted by default.
PermissionManifest core_resources() {
  static constexpr std::string_view commands[] = {"close"};
  static constexpr std::string_view defaults[] = {"allow-close"};
  return build(commands, defaults);
}

// All eleven tray commands are in the default set.
PermissionManifest core_tray() {
  static constexpr std::string_view commands[] = {
      "get_by_id",
      "new",
      "remove_by_id",
      "set_icon",
      "set_icon_as_template",
      "set_menu",
      "set_show_menu_on_left_click",
      "set_temp_dir_path",
      "set_title",
      "set_tooltip",
      "set_visible",
  };
  static constexpr std::string_view defaults[] = {
      "allow-new",
      "allow-get-by-id",
      "allow-remove-by-id",
      "allow-set-icon",
      "allow-set-menu",
      "allow-set-tooltip",
      "allow-set-title",
      "allow-set-visible",
      "allow-set-temp-dir-path",
      "allow-set-icon-as-template",
      "allow-set-show-menu-on-left-click",
  };
  return build(commands, defaults);
}

// Only four of the sixteen commands are defaulted: listing webviews, reading position and size,
// and toggling devtools. Creating, closing, showing, hiding, moving, resizing, zooming, focusing,
// reparenting, printing and clearing browsing data need explicit grants.
PermissionManifest core_webview() {
  static constexpr std::string_view commands[] = {
      "clear_all_browsing_data",
      "create_webview",
      "create_webview_window",
      "get_all_webviews",
      "internal_toggle_devtools",
      "print",
      "reparent",
      "set_webview_focus",
      "set_webview_position",
      "set_webview_size",
      "set_webview_zoom",
      "webview_close",
      "webview_hide",
      "webview_position",
      "webview_show",
      "webview_size",
  };
  static constexpr std::string_view defaults[] = {
      "allow-get-all-webviews",
      "allow-webview-position",
      "allow-webview-size",
      "allow-internal-toggle-devtools",
  };
  return build(commands, defaults);
}

}  // namespace trama::manifests
