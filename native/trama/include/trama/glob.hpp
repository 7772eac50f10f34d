#pragma once
// Glob patterns, compiled once and matched many times.
//
//   ?        one character
//   *        any run of characters (none included)
//   [abc]    one of the listed characters; ranges "a-z"; "[!…]" negates; a "]" right after
//            "[" or "[!" and a "-" first or last stand for themselves
//
// In path mode "*", "?" and classes never match "/", and "**" standing as a whole path
// component crosses folders: "**/x" (x at any depth), "a/**/b" (b anywhere below a, a/b too),
// "a/**" (everything below a). Characters are UTF-8 code points; a byte that is not part of a
// valid sequence counts as one character of its own.
#include <string>
#include <string_view>
#include <vector>

#include "trama/error.hpp"

namespace trama {

struct GlobOptions {
  bool path = false;             // "/" separates components, see above
  bool ascii_case_fold = false;  // A-Z and a-z compare equal
  bool operator==(const GlobOptions&) const = default;
};

class Glob {
 public:
  // Fails on an unclosed class, a reversed range, or (in path mode) a "**" that is not a
  // whole component; the message names the pattern.
  static Result<Glob> compile(std::string_view pattern, GlobOptions options = {});

  bool matches(std::string_view text) const;

  const std::string& pattern() const { return pattern_; }
  const GlobOptions& options() const { return options_; }
  // Two globs are equal when they were compiled from the same pattern with the same options.
  bool operator==(const Glob& other) const {
    return pattern_ == other.pattern_ && options_ == other.options_;
  }

 private:
  struct Range {
    char32_t first;
    char32_t last;
  };
  struct Token {
    enum class Kind {
      literal,      // `ch`
      any,          // ?
      star,         // *
      klass,        // [...]
      any_deep,     // the whole pattern "**"
      deep_prefix,  // "**/" at the start: nothing, or anything that ends in "/"
      deep_middle,  // "/**/": "/", or "/" … "/"
      deep_suffix,  // "/**" at the end: "/" and anything after it
    };
    Kind kind;
    char32_t ch = 0;
    bool negated = false;
    std::vector<Range> ranges = {};
  };

  Glob() = default;
  std::string pattern_;
  GlobOptions options_;
  std::vector<Token> tokens_;
  bool literal_ = true;  // no wildcard: matching is a comparison
};

}  // namespace trama
