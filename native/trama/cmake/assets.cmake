# Embeds every file of FOLDER as an asset store: writes OUTPUT, a C++ source whose FUNCTION
# returns the store's table. FIRST keys are stored first, in their order, the rest by key; the
# script hash of each SCRIPT key is a global content hash. A changed, added or removed file of
# FOLDER regenerates OUTPUT.
function(trama_embed_assets)
  cmake_parse_arguments(PARSE_ARGV 0 ARG "" "OUTPUT;FOLDER;FUNCTION" "FIRST;SCRIPT")
  file(GLOB_RECURSE files LIST_DIRECTORIES false CONFIGURE_DEPENDS "${ARG_FOLDER}/*")
  list(SORT files)
  # Rewritten only when the list changes, so that a removed file regenerates too.
  list(JOIN files "\n" listing)
  file(CONFIGURE OUTPUT ${ARG_OUTPUT}.files CONTENT "${listing}\n")
  set(options)
  foreach(key IN LISTS ARG_FIRST)
    list(APPEND options --first ${key})
  endforeach()
  foreach(key IN LISTS ARG_SCRIPT)
    list(APPEND options --script ${key})
  endforeach()
  cmake_path(GET ARG_OUTPUT PARENT_PATH dir)
  add_custom_command(
    OUTPUT ${ARG_OUTPUT}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${dir}
    COMMAND trama-asset-gen ${ARG_FOLDER} ${ARG_OUTPUT} ${ARG_FUNCTION} ${options}
    DEPENDS trama-asset-gen ${files} ${ARG_OUTPUT}.files
    COMMENT "Embedding the assets of ${ARG_FOLDER}"
    VERBATIM)
endfunction()
