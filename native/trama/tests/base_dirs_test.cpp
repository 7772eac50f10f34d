/*
 * Checks the base directory table. Numbers 1 to 23 each appear once, and exactly two entries are
 * left unnumbered with 0. Lookup by number returns the matching name, variable and word, and each
 * variable is a dollar sign followed by the word in capitals.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "process/base_dirs.hpp"

namespace {

TEST(BaseDirectories, NumbersOneToTwentyThreeEachOnce) {
  std::set<int> numbers;
  int unnumbered = 0;
  for (const trama::BaseDirectory& directory : trama::base_directories()) {
    // Number 0 marks the entries outside the numbering; they are counted, not checked.
    if (directory.number == 0) {
      ++unnumbered;
      continue;
    }
    // insert fails on a repeat, and the message names the entry that repeated a number.
    EXPECT_TRUE(numbers.insert(directory.number).second) << directory.name;
    EXPECT_GE(directory.number, 1);
    EXPECT_LE(directory.number, 23);
  }
  EXPECT_EQ(numbers.size(), 23u);
  EXPECT_EQ(unnumbered, 2);
}

TEST(BaseDirectories, LookUpByNumber) {
  struct Case {
    int number;
    const char* name;
    const char* variable;
    const char* word;
  };
  const Case cases[] = {
      {1, "Audio", "$AUDIO", "audio"},
      {11, "Resource", "$RESOURCE", "resource"},
      {12, "Temp", "$TEMP", "temp"},
      {15, "AppLocalData", "$APPLOCALDATA", "applocaldata"},
      {17, "AppLog", "$APPLOG", "applog"},
      {19, "Executable", "$EXE", "exe"},
      {23, "Template", "$TEMPLATE", "template"},
  };
  for (const Case& c : cases) {
    const trama::BaseDirectory* directory = trama::base_directory(c.number);
    ASSERT_NE(directory, nullptr) << c.number;
    EXPECT_EQ(directory->name, c.name);
    EXPECT_EQ(directory->variable, c.variable);
    EXPECT_EQ(directory->word, c.word);
  }
  // 0, negatives and numbers past 23 find nothing, so the unnumbered entries cannot be reached
  // through 0.
  for (int number : {0, -1, 24}) EXPECT_EQ(trama::base_directory(number), nullptr) << number;
}

TEST(BaseDirectories, EachVariableIsTheWordInCapitals) {
  for (const trama::BaseDirectory& directory : trama::base_directories()) {
    std::string expected = "$";
    // Each lowercase letter is shifted to its capital, so "exe" must give "$EXE" and
    // "applocaldata" must give "$APPLOCALDATA".
    for (char c : directory.word) expected += static_cast<char>(c - 'a' + 'A');
    EXPECT_EQ(directory.variable, expected);
  }
}

}  // namespace
