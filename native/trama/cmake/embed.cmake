# Writes a C++ source whose function returns the bytes of INPUT as a span over constant data.
file(READ "${INPUT}" hex HEX)
string(LENGTH "${hex}" digits)
math(EXPR size "${digits} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
string(REGEX MATCH "^(.*)::([^:]+)$" _ "${FUNCTION}")
set(namespace "${CMAKE_MATCH_1}")
set(name "${CMAKE_MATCH_2}")
file(WRITE "${OUTPUT}.tmp" "// Generated; do not edit.
#include <cstdint>
#include <span>

namespace ${namespace} {
namespace {
constexpr std::uint8_t kBytes[${size}] = {${bytes}};
}
std::span<const std::uint8_t> ${name}() { return kBytes; }
}  // namespace ${namespace}
")
file(RENAME "${OUTPUT}.tmp" "${OUTPUT}")
