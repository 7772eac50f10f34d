# Writes a C++ source whose function returns the text of INPUT as a string view over constant
# data.
file(READ "${INPUT}" hex HEX)
string(LENGTH "${hex}" digits)
math(EXPR size "${digits} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "'\\\\x\\1'," chars "${hex}")
string(REGEX MATCH "^(.*)::([^:]+)$" _ "${FUNCTION}")
set(namespace "${CMAKE_MATCH_1}")
set(name "${CMAKE_MATCH_2}")
file(WRITE "${OUTPUT}.tmp" "// Generated; do not edit.
#include <string_view>

namespace ${namespace} {
namespace {
constexpr char kText[${size} + 1] = {${chars}'\\0'};
}
std::string_view ${name}() { return {kText, ${size}}; }
}  // namespace ${namespace}
")
file(RENAME "${OUTPUT}.tmp" "${OUTPUT}")
