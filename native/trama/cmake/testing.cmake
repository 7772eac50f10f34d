# trama_add_test(NAME SOURCES... [LIBRARIES ...] [DEFINITIONS ...]): a GoogleTest program whose
# tests need no display (label `unit`). Projects that add trama make their tests with it too, so
# GoogleTest's targets are seen everywhere.
find_package(GTest REQUIRED GLOBAL)
include(GoogleTest)

function(trama_add_test name)
  cmake_parse_arguments(PARSE_ARGV 1 ARG "" "" "SOURCES;LIBRARIES;DEFINITIONS")
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBRARIES} GTest::gtest_main)
  target_compile_definitions(${name} PRIVATE ${ARG_DEFINITIONS})
  # The discovery script's path is a variable of the scope that included GoogleTest: included
  # here, it is known to a project that calls this from a folder outside trama's.
  include(GoogleTest)
  gtest_discover_tests(${name} PROPERTIES LABELS unit)
endfunction()
