// The glob matcher: any pattern, any options, any text. Input: one byte of options, then the
// pattern, NUL, the text.
#include <string>

#include "input.hpp"
#include "trama/glob.hpp"

namespace {

// The text as a pattern that matches only itself.
std::string escaped(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (c == '*' || c == '?' || c == '[') out += std::string("[") + c + "]";
    else out += c;
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const trama::GlobOptions options{.path = (data[0] & 1) != 0, .ascii_case_fold = (data[0] & 2) != 0};
  const auto parts = fuzz::fields(data + 1, size - 1, 2);
  const std::string_view pattern = parts[0], text = parts[1];

  if (auto glob = trama::Glob::compile(pattern, options)) {
    const bool matched = glob.value().matches(text);
    (void)glob.value().matches(pattern);
    // Without a negated class, a case-folding glob matches at least what the exact one does.
    if (matched && !options.ascii_case_fold && pattern.find("[!") == std::string_view::npos) {
      auto folded = trama::Glob::compile(pattern, {.path = options.path, .ascii_case_fold = true});
      fuzz::check(folded && folded.value().matches(text));
    }
  }
  // Escaped, any text matches itself and nothing longer.
  auto self = trama::Glob::compile(escaped(text), options);
  fuzz::check(bool(self));
  fuzz::check(self.value().matches(text));
  fuzz::check(!self.value().matches(std::string(text) + "x"));
  if (options.path) {
    // Leading deep components, one or several, match no folder too; "**" alone matches all.
    for (const char* deep : {"**/", "**/**/"}) {
      auto below = trama::Glob::compile(deep + escaped(text), options);
      fuzz::check(below && below.value().matches(text));
      fuzz::check(below.value().matches("a/" + std::string(text)));
    }
    for (const char* all : {"**", "**/**"}) {
      auto any = trama::Glob::compile(all, options);
      fuzz::check(any && any.value().matches(text));
    }
  }
  return 0;
}
