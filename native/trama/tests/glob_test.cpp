#include "trama/glob.hpp"

#include <gtest/gtest.h>

#include "access/utf8.hpp"

namespace {

using trama::Glob;
using trama::GlobOptions;

constexpr GlobOptions label{};
constexpr GlobOptions path{.path = true};
constexpr GlobOptions path_fold{.path = true, .ascii_case_fold = true};

struct Case {
  const char* pattern;
  GlobOptions options;
  const char* text;
  bool matches;
};

void PrintTo(const Case& c, std::ostream* out) {
  *out << '"' << c.pattern << "\" on \"" << c.text << '"' << (c.options.path ? " (path)" : "")
       << (c.options.ascii_case_fold ? " (fold)" : "");
}

class GlobMatch : public ::testing::TestWithParam<Case> {};

TEST_P(GlobMatch, AnswersAsExpected) {
  const Case& c = GetParam();
  auto glob = Glob::compile(c.pattern, c.options);
  ASSERT_TRUE(glob) << glob.error().message;
  EXPECT_EQ(glob.value().matches(c.text), c.matches)
      << "pattern \"" << c.pattern << "\" on \"" << c.text << "\"";
}

INSTANTIATE_TEST_SUITE_P(
    Labels, GlobMatch,
    ::testing::Values(
        // No wildcard: exactly the bytes.
        Case{"main", label, "main", true}, Case{"main", label, "Main", false},
        Case{"main", label, "main2", false}, Case{"main", label, "", false},
        Case{"main", {.ascii_case_fold = true}, "MAIN", true},
        // Stars, with backtracking.
        Case{"*", label, "", true}, Case{"*", label, "a/b", true}, Case{"ma*", label, "main", true},
        Case{"ma*", label, "m", false}, Case{"*a*b", label, "xxaxxb", true},
        Case{"*a*b", label, "xxbxxa", false}, Case{"a**b", label, "a/x/b", true},
        // Many partial matches open at once, and one that ends long before the text does.
        Case{"*ab*ab*c", label, "abababababab", false}, Case{"*ab*ab*c", label, "xabxxabababc", true},
        Case{"ab*", label, "axbbbbbbbbbb", false}, Case{"*?*?", label, "x", false},
        // One character: a whole UTF-8 sequence counts as one.
        Case{"m?in", label, "main", true}, Case{"m?in", label, "min", false},
        Case{"?", label, "\xc3\xa9", true}, Case{"??", label, "\xc3\xa9", false},
        // Classes.
        Case{"[abc]x", label, "bx", true}, Case{"[abc]x", label, "dx", false},
        Case{"[!abc]x", label, "dx", true}, Case{"[!abc]x", label, "ax", false},
        Case{"[a-c]", label, "b", true}, Case{"[a-c]", label, "d", false},
        Case{"[]]", label, "]", true}, Case{"[!]a]", label, "b", true},
        Case{"[!]a]", label, "]", false}, Case{"[a-]", label, "-", true},
        Case{"[A-C]", {.ascii_case_fold = true}, "b", true},
        Case{"[\xc3\xa9]", label, "\xc3\xa9", true}));

INSTANTIATE_TEST_SUITE_P(
    Paths, GlobMatch,
    ::testing::Values(
        // A single star, "?" and classes stay within one folder.
        Case{"$R/*", path, "$R/a", true}, Case{"$R/*", path, "$R/a/b", false},
        Case{"$R/*", path, "$R", false}, Case{"$R/?", path, "$R//", false},
        Case{"$R/[!a]", path, "$R//", false},
        // A star's reach ends at a separator even when the pattern goes on past it.
        Case{"a*/b", path, "axx/b", true}, Case{"a*/b", path, "axx/y/b", false},
        Case{"x*/**/y", path, "xa/b/c/y", true}, Case{"x*/**/y", path, "xa/b/cy", false},
        // "/**" at the end: everything below the folder, not the folder itself.
        Case{"$R/**", path, "$R/a", true}, Case{"$R/**", path, "$R/a/b/c", true},
        Case{"$R/**", path, "$R", false}, Case{"$R/**", path, "$RX/a", false},
        // "**/" at the start and "/**/" in the middle match zero or more folders.
        Case{"**/x.txt", path, "x.txt", true}, Case{"**/x.txt", path, "a/b/x.txt", true},
        Case{"**/x.txt", path, "ax.txt", false}, Case{"a/**/b", path, "a/b", true},
        Case{"a/**/b", path, "a/x/y/b", true}, Case{"a/**/b", path, "a/xb", false},
        Case{"**", path, "", true}, Case{"**", path, "a/b", true},
        // Deep components in a row cross no more than one does.
        Case{"**/**", path, "a/b", true}, Case{"**/**", path, "a", true},
        Case{"**/**/x", path, "x", true}, Case{"**/**/x", path, "a/b/x", true},
        Case{"**/**/x", path, "ax", false}, Case{"a/**/**/b", path, "a/b", true},
        Case{"a/**/**/b", path, "a/x/y/b", true}, Case{"a/**/**", path, "a/x", true},
        Case{"a/**/**", path, "a", false},
        // ASCII letters without regard to case, other characters exactly.
        Case{"/Res/**", path_fold, "/res/DATA.json", true},
        Case{"/r\xc3\xa9s", path_fold, "/R\xc3\x89S", false}));

TEST(Glob, RefusesMalformedPatternsNamingThem) {
  struct Bad {
    const char* pattern;
    GlobOptions options;
    const char* why;
  };
  for (const Bad& bad : {Bad{"[abc", label, "unclosed"}, Bad{"[]", label, "unclosed"},
                         Bad{"[z-a]", label, "reversed range"}, Bad{"a**", path, "\"**\""},
                         Bad{"**a", path, "\"**\""}, Bad{"a/**b", path, "\"**\""}}) {
    auto glob = Glob::compile(bad.pattern, bad.options);
    ASSERT_FALSE(glob) << bad.pattern;
    EXPECT_NE(glob.error().message.find(std::string("\"") + bad.pattern + "\""), std::string::npos)
        << glob.error().message;
    EXPECT_NE(glob.error().message.find(bad.why), std::string::npos) << glob.error().message;
  }
  // Outside path mode a double star is only a star.
  EXPECT_TRUE(Glob::compile("a**", label));
}

TEST(Glob, KeepsItsPatternAndComparesByIt) {
  const Glob a = Glob::compile("ma*").value();
  EXPECT_EQ(a.pattern(), "ma*");
  EXPECT_EQ(a, Glob::compile("ma*").value());
  EXPECT_FALSE(a == Glob::compile("ma*", path).value());
  EXPECT_FALSE(a == Glob::compile("main").value());
}

// The decoder under the matcher and the file plugin's path check.
TEST(Utf8, DecodesWholeSequencesAndRefusesTheMalformed) {
  struct Sequence {
    const char* bytes;
    std::optional<char32_t> code_point;  // nullopt: no valid sequence
    std::size_t length;
  };
  const Sequence sequences[] = {
      {"a", U'a', 1},
      {"\xc3\xa9x", U'\u00e9', 2},
      {"\xe2\x82\xac", U'\u20ac', 3},
      {"\xf0\x9f\x98\x80", U'\U0001f600', 4},
      {"\xf4\x8f\xbf\xbf", U'\U0010ffff', 4},
      {"\x80", std::nullopt, 0},              // a continuation byte alone
      {"\xc3x", std::nullopt, 0},             // a continuation byte missing
      {"\xe2\x82", std::nullopt, 0},         // cut short by the end of the text
      {"\xc0\xaf", std::nullopt, 0},         // overlong "/"
      {"\xe0\x80\xaf", std::nullopt, 0},    // overlong "/" in three bytes
      {"\xed\xa0\x80", std::nullopt, 0},    // a surrogate
      {"\xf4\x90\x80\x80", std::nullopt, 0},  // past Unicode
      {"\xff", std::nullopt, 0},
  };
  for (const Sequence& s : sequences) {
    const auto c = trama::utf8_char_at(s.bytes, 0);
    const std::string_view whole(s.bytes);
    if (!s.code_point) {
      EXPECT_FALSE(c) << whole;
      EXPECT_FALSE(trama::valid_utf8(whole)) << whole;
      continue;
    }
    ASSERT_TRUE(c) << whole;
    EXPECT_EQ(c->code_point, *s.code_point) << whole;
    EXPECT_EQ(c->length, s.length) << whole;
    EXPECT_TRUE(trama::valid_utf8(whole)) << whole;
  }
  EXPECT_TRUE(trama::valid_utf8(""));
  EXPECT_FALSE(trama::valid_utf8("ok\xc3"));
}

}  // namespace
