/*
 * Parses and prints semantic version strings. parse_semver cuts build metadata at the first '+',
 * then the pre-release at the first '-' of what remains, and reads three dot-separated numbers
 * from the rest. Each failure names the whole input and the part that was wrong. to_string writes
 * the fields back in the same layout, leaving out an empty pre-release or build.
 */
#include <charconv>

#include "trama/context.hpp"

namespace trama {
namespace {

bool is_identifier_char(char c) {
  // Only ASCII letters, digits and hyphen pass; any other character rejects the whole text.
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
}

// Dot-separated identifiers, none empty; numeric ones of the pre-release without leading zeros.
bool valid_identifiers(std::string_view text, bool numeric_without_leading_zero) {
  if (text.empty()) return false;
  std::size_t start = 0;
  while (true) {
    std::size_t dot = text.find('.', start);
    // When no dot is left, dot is npos and is passed as the length, which takes the rest of the
    // text.
    std::string_view part = text.substr(start, dot == std::string_view::npos ? dot : dot - start);
    // An empty part rejects "a..b", a leading dot and a trailing dot.
    if (part.empty()) return false;
    bool numeric = true;
    for (char c : part) {
      if (!is_identifier_char(c)) return false;
      numeric = numeric && c >= '0' && c <= '9';
    }
    // Only under the flag: "01" is refused in a pre-release but allowed in build metadata.
    if (numeric_without_leading_zero && numeric && part.size() > 1 && part[0] == '0') return false;
    if (dot == std::string_view::npos) return true;
    start = dot + 1;
  }
}

}  // namespace

Result<SemVer> parse_semver(std::string_view text) {
  const std::string original(text);
  auto invalid = [&](const std::string& why) {
    return fail("invalid version \"" + original + "\": " + why);
  };
  SemVer v;
  // Build metadata is split off first because it may itself hold '-', as in "1.0.0+build-5"; the
  // later search for '-' then sees only the core and the pre-release.
  if (auto plus = text.find('+'); plus != std::string_view::npos) {
    v.build = std::string(text.substr(plus + 1));
    if (!valid_identifiers(v.build, false)) return invalid("bad build metadata");
    text = text.substr(0, plus);
  }
  // The first '-' starts the pre-release, so "1.0.0-rc-1" gives pre "rc-1".
  if (auto dash = text.find('-'); dash != std::string_view::npos) {
    v.pre = std::string(text.substr(dash + 1));
    if (!valid_identifiers(v.pre, true)) return invalid("bad pre-release");
    text = text.substr(0, dash);
  }
  std::uint64_t* parts[] = {&v.major, &v.minor, &v.patch};
  for (int i = 0; i < 3; ++i) {
    std::size_t end = i < 2 ? text.find('.') : text.size();
    if (end == std::string_view::npos) return invalid("expected MAJOR.MINOR.PATCH");
    std::string_view number = text.substr(0, end);
    // Leading zeros are refused: "01" fails, "0" passes.
    if (number.empty() || (number.size() > 1 && number[0] == '0'))
      return invalid("bad number \"" + std::string(number) + "\"");
    auto [ptr, ec] = std::from_chars(number.data(), number.data() + number.size(), *parts[i]);
    // from_chars reports a value past 64 bits as an error, and the end check refuses trailing
    // characters such as "3a".
    if (ec != std::errc() || ptr != number.data() + number.size())
      return invalid("bad number \"" + std::string(number) + "\"");
    text = i < 2 ? text.substr(end + 1) : std::string_view();
  }
  return v;
}

std::string SemVer::to_string() const {
  std::string s = std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(patch);
  if (!pre.empty()) s += "-" + pre;
  if (!build.empty()) s += "+" + build;
  return s;
}

}  // namespace trama
