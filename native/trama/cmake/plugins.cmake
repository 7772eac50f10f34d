# The plugins that come with trama. A plugin is a folder plugins/<NAME>/ and one line of the
# registration list in trama's CMakeLists.txt:
#
#   trama_add_plugin(NAME <name> [SOURCES <file>...] [MANIFEST <file>] [PAGE_SCRIPT <file>])
#
# with the files relative to the plugin's folder.
#   SOURCES      the plugin's commands; they define `std::unique_ptr<Plugin> <name>()` in
#                trama::plugins, which trama/plugins.hpp declares. Without SOURCES the plugin is
#                data only (its manifest alone).
#   MANIFEST     its permission manifest: `PermissionManifest <name>()` in trama::manifests, which
#                trama/manifests.hpp declares and manifests::all() holds under the key <name>.
#   PAGE_SCRIPT  a script injected into every page; the sources include "<name>_page.hpp" for
#                `std::string_view trama::plugins::generated::<name>_page_script()`.
# trama_write_plugin_registry() ends the list: it writes the declarations and the manifest table.

set(TRAMA_PLUGIN_GEN ${CMAKE_CURRENT_BINARY_DIR}/generated/plugins)
target_include_directories(trama_core PUBLIC $<BUILD_INTERFACE:${TRAMA_PLUGIN_GEN}/include>)
target_include_directories(trama_plugins PRIVATE ${TRAMA_PLUGIN_GEN}/pages)

function(trama_add_plugin)
  cmake_parse_arguments(PARSE_ARGV 0 ARG "" "NAME;MANIFEST;PAGE_SCRIPT" "SOURCES")
  if(NOT ARG_NAME MATCHES "^[a-z][a-z0-9_]*$")
    message(FATAL_ERROR "trama_add_plugin: \"${ARG_NAME}\" is no plugin name (lower case, digits, _)")
  endif()
  set(folder ${CMAKE_CURRENT_SOURCE_DIR}/plugins/${ARG_NAME})
  if(ARG_SOURCES)
    list(TRANSFORM ARG_SOURCES PREPEND ${folder}/)
    target_sources(trama_plugins PRIVATE ${ARG_SOURCES})
    set_property(GLOBAL APPEND PROPERTY TRAMA_PLUGIN_NAMES ${ARG_NAME})
  endif()
  if(ARG_MANIFEST)
    target_sources(trama_manifests PRIVATE ${folder}/${ARG_MANIFEST})
    set_property(GLOBAL APPEND PROPERTY TRAMA_MANIFEST_NAMES ${ARG_NAME})
  endif()
  if(ARG_PAGE_SCRIPT)
    set(function trama::plugins::generated::${ARG_NAME}_page_script)
    trama_embed_text(OUTPUT ${TRAMA_PLUGIN_GEN}/pages/${ARG_NAME}_page.cpp
                     INPUT ${folder}/${ARG_PAGE_SCRIPT} FUNCTION ${function})
    target_sources(trama_plugins PRIVATE ${TRAMA_PLUGIN_GEN}/pages/${ARG_NAME}_page.cpp)
    file(CONFIGURE OUTPUT ${TRAMA_PLUGIN_GEN}/pages/${ARG_NAME}_page.hpp CONTENT
"// Generated from plugins/${ARG_NAME}/${ARG_PAGE_SCRIPT}; do not edit.
#pragma once
#include <string_view>

namespace trama::plugins::generated {
std::string_view ${ARG_NAME}_page_script();
}
")
  endif()
endfunction()

function(trama_write_plugin_registry)
  get_property(plugins GLOBAL PROPERTY TRAMA_PLUGIN_NAMES)
  get_property(manifests GLOBAL PROPERTY TRAMA_MANIFEST_NAMES)
  set(factories "")
  foreach(name IN LISTS plugins)
    string(APPEND factories "std::unique_ptr<Plugin> ${name}();\n")
  endforeach()
  set(declarations "")
  set(rows "")
  foreach(name IN LISTS manifests)
    string(APPEND declarations "PermissionManifest ${name}();\n")
    string(APPEND rows "      {\"${name}\", ${name}},\n")
  endforeach()
  if(rows)
    set(table "  static constexpr std::pair<std::string_view, PermissionManifest (*)()> table[] = {
${rows}  };
  return table;")
  else()
    set(table "  return {};")
  endif()
  file(CONFIGURE OUTPUT ${TRAMA_PLUGIN_GEN}/include/trama/registered_plugins.hpp CONTENT
"// Generated from trama's plugin registration list; do not edit.
#pragma once
#include <memory>

#include \"trama/plugin.hpp\"

namespace trama::plugins {
${factories}}  // namespace trama::plugins
")
  file(CONFIGURE OUTPUT ${TRAMA_PLUGIN_GEN}/include/trama/registered_manifests.hpp CONTENT
"// Generated from trama's plugin registration list; do not edit.
#pragma once
#include <span>
#include <string_view>
#include <utility>

#include \"trama/manifest.hpp\"

namespace trama::manifests {
${declarations}
// The plugins' manifests under their keys, in the order of the registration list.
inline std::span<const std::pair<std::string_view, PermissionManifest (*)()>> plugin_manifests() {
${table}
}

}  // namespace trama::manifests
")
endfunction()
