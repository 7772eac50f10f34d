#include "trama/glob.hpp"

#include <algorithm>

#include "access/utf8.hpp"

namespace trama {

namespace {

// A byte that starts no valid UTF-8 sequence becomes a value outside Unicode, so that it
// equals only the same stray byte.
constexpr char32_t stray_byte = 0x110000;

std::vector<char32_t> decode(std::string_view text) {
  std::vector<char32_t> out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    if (const auto c = utf8_char_at(text, i)) {
      out.push_back(c->code_point);
      i += c->length;
    } else {
      out.push_back(stray_byte + static_cast<unsigned char>(text[i]));
      i += 1;
    }
  }
  return out;
}

char32_t fold(char32_t c) { return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c; }

}  // namespace

Result<Glob> Glob::compile(std::string_view pattern, GlobOptions options) {
  const auto fail = [&](const std::string& why) {
    return trama::fail("invalid glob pattern \"" + std::string(pattern) + "\": " + why);
  };
  Glob glob;
  glob.pattern_ = pattern;
  glob.options_ = options;
  const std::vector<char32_t> p = decode(pattern);
  const std::size_t n = p.size();
  const auto at = [&](std::size_t i) { return i < n ? p[i] : char32_t(0); };

  std::size_t i = 0;
  while (i < n) {
    const char32_t c = p[i];
    if (options.path && c == '*' && at(i + 1) == '*') {
      const bool starts_component = i == 0 || p[i - 1] == '/';
      const bool ends_component = i + 2 == n || p[i + 2] == '/';
      if (!starts_component || !ends_component)
        return fail("\"**\" must stand alone between separators");
      if (i == 0 && n == 2) {
        glob.tokens_.push_back({Token::Kind::any_deep});
        i = 2;
      } else if (i == 0) {
        glob.tokens_.push_back({Token::Kind::deep_prefix});
        i = 3;  // "**/"
      } else if (const Token::Kind before = glob.tokens_.back().kind;
                 before == Token::Kind::deep_prefix || before == Token::Kind::deep_middle) {
        // Right after "**/": the "/" before belongs to that deep token, and two deep
        // components in a row cross no more than one does.
        if (i + 2 == n) {
          glob.tokens_.back() = {before == Token::Kind::deep_prefix ? Token::Kind::any_deep
                                                                    : Token::Kind::deep_suffix};
          i = n;
        } else {
          i += 3;  // "**/"
        }
      } else {
        // The "/" before it was taken as a literal: the deep token stands for it.
        glob.tokens_.pop_back();
        if (i + 2 == n) {
          glob.tokens_.push_back({Token::Kind::deep_suffix});
          i = n;
        } else {
          glob.tokens_.push_back({Token::Kind::deep_middle});
          i += 3;  // "**/"
        }
      }
      glob.literal_ = false;
      continue;
    }
    if (c == '*') {
      // Outside path mode a run of stars is one star.
      if (glob.tokens_.empty() || glob.tokens_.back().kind != Token::Kind::star)
        glob.tokens_.push_back({Token::Kind::star});
      glob.literal_ = false;
      ++i;
      continue;
    }
    if (c == '?') {
      glob.tokens_.push_back({Token::Kind::any});
      glob.literal_ = false;
      ++i;
      continue;
    }
    if (c == '[') {
      Token token{Token::Kind::klass};
      std::size_t j = i + 1;
      if (at(j) == '!') {
        token.negated = true;
        ++j;
      }
      const std::size_t first = j;
      bool closed = false;
      while (j < n) {
        if (p[j] == ']' && j != first) {
          closed = true;
          break;
        }
        char32_t lo = p[j];
        char32_t hi = lo;
        if (j + 2 < n && p[j + 1] == '-' && p[j + 2] != ']') {
          hi = p[j + 2];
          if (hi < lo) return fail("reversed range in a class");
          j += 3;
        } else {
          j += 1;
        }
        token.ranges.push_back({lo, hi});
      }
      if (!closed) return fail("unclosed \"[\"");
      glob.tokens_.push_back(std::move(token));
      glob.literal_ = false;
      i = j + 1;
      continue;
    }
    glob.tokens_.push_back({Token::Kind::literal, c});
    ++i;
  }
  return glob;
}

bool Glob::matches(std::string_view text) const {
  const bool fold_case = options_.ascii_case_fold;
  if (literal_ && !fold_case) return text == pattern_;

  const std::vector<char32_t> t = decode(text);
  const std::size_t m = t.size();
  const auto same = [&](char32_t a, char32_t b) { return fold_case ? fold(a) == fold(b) : a == b; };
  const auto separator = [&](char32_t c) { return options_.path && c == '/'; };
  const auto in_class = [&](const Token& token, char32_t c) {
    if (separator(c)) return false;
    bool hit = false;
    for (const Range& r : token.ranges) {
      if (c >= r.first && c <= r.last) hit = true;
      if (fold_case) {
        // The other case of an ASCII letter.
        char32_t other = c >= 'a' && c <= 'z' ? c - ('a' - 'A') : fold(c);
        if (other >= r.first && other <= r.last) hit = true;
      }
    }
    return hit != token.negated;
  };

  // reach[s]: the tokens so far can match exactly the first s characters. Only the window
  // [lo, hi] can hold a true entry, so a token costs the width of the window rather than the
  // length of the text, and a pattern that has stopped matching stops at once.
  std::vector<unsigned char> reach(m + 1, 0), next(m + 1, 0);
  reach[0] = 1;
  std::size_t lo = 0, hi = 0;
  for (const Token& token : tokens_) {
    // `next` is all false here; entries are set in rising order.
    std::size_t next_lo = m + 1, next_hi = 0;
    const auto set = [&](std::size_t s) {
      next[s] = 1;
      if (next_lo > m) next_lo = s;
      next_hi = s;
    };
    const std::size_t last_step = std::min(hi, m == 0 ? 0 : m - 1);  // s + 1 must stay <= m
    const bool can_step = lo < m;
    switch (token.kind) {
      case Token::Kind::literal:
        for (std::size_t s = lo; can_step && s <= last_step; ++s)
          if (reach[s] && same(t[s], token.ch)) set(s + 1);
        break;
      case Token::Kind::any:
        for (std::size_t s = lo; can_step && s <= last_step; ++s)
          if (reach[s] && !separator(t[s])) set(s + 1);
        break;
      case Token::Kind::klass:
        for (std::size_t s = lo; can_step && s <= last_step; ++s)
          if (reach[s] && in_class(token, t[s])) set(s + 1);
        break;
      case Token::Kind::star: {
        bool open = false;  // some start reaches s without crossing a separator
        for (std::size_t s = lo; s <= m; ++s) {
          open = reach[s] || (open && !separator(t[s - 1]));
          if (open) set(s);
          else if (s > hi) break;
        }
        break;
      }
      case Token::Kind::any_deep:
        for (std::size_t s = lo; s <= m; ++s) set(s);
        break;
      case Token::Kind::deep_prefix: {
        bool seen = false;  // some start before s
        for (std::size_t s = lo; s <= m; ++s) {
          if (reach[s] || (seen && t[s - 1] == '/')) set(s);
          seen = seen || reach[s];
        }
        break;
      }
      case Token::Kind::deep_middle: {
        bool started = false;  // a "/" at some start before s
        for (std::size_t s = lo + 1; s <= m; ++s) {
          started = started || (reach[s - 1] && t[s - 1] == '/');
          if (started && t[s - 1] == '/') set(s);
        }
        break;
      }
      case Token::Kind::deep_suffix: {
        bool started = false;
        for (std::size_t s = lo + 1; s <= m; ++s) {
          started = started || (reach[s - 1] && t[s - 1] == '/');
          if (started) set(s);
        }
        break;
      }
    }
    std::fill(reach.begin() + static_cast<std::ptrdiff_t>(lo),
              reach.begin() + static_cast<std::ptrdiff_t>(hi) + 1, 0);
    reach.swap(next);
    if (next_lo > m) return false;
    lo = next_lo;
    hi = next_hi;
  }
  return reach[m] != 0;
}

}  // namespace trama
