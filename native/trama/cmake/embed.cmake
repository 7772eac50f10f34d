# Writes a C++ source whose function returns the bytes of INPUT as constant data: a span of bytes,
# or with TEXT set a std::string_view.
file(READ "${INPUT}" hex HEX)
string(LENGTH "${hex}" digits)
math(EXPR size "${digits} / 2")
string(REGEX MATCH "^(.*)::([^:]+)$" _ "${FUNCTION}")
set(namespace "${CMAKE_MATCH_1}")
set(name "${CMAKE_MATCH_2}")
if(TEXT)
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "'\\\\x\\1'," chars "${hex}")
  set(body "constexpr char kText[${size} + 1] = {${chars}'\\0'};
}
std::string_view ${name}() { return {kText, ${size}}; }")
  set(include "#include <string_view>")
else()
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
  set(body "constexpr std::uint8_t kBytes[${size}] = {${bytes}};
}
std::span<const std::uint8_t> ${name}() { return kBytes; }")
  set(include "#include <cstdint>\n#include <span>")
endif()
file(WRITE "${OUTPUT}.tmp" "// Generated; do not edit.
${include}

namespace ${namespace} {
namespace {
${body}
}  // namespace ${namespace}
")
file(RENAME "${OUTPUT}.tmp" "${OUTPUT}")
