#include "vexil_app/overlay/steps.h"

#include <gtest/gtest.h>

#include <string>

namespace vexil_app::overlay {
namespace {
namespace steps_test {

using F = StepNumberFormat;

TEST(StepFormat, Table) {
  struct Case {
    F format;
    std::uint32_t n;
    const char* want;
  };
  const Case cases[] = {
      {F::decimal, 0, "1"},
      {F::decimal, 27, "27"},
      {F::decimal, 4294967295u, "4294967295"},
      {F::upper_alpha, 1, "A"},
      {F::upper_alpha, 26, "Z"},
      {F::upper_alpha, 27, "AA"},
      {F::upper_alpha, 52, "AZ"},
      {F::upper_alpha, 703, "AAA"},
      {F::upper_alpha, 0, "A"},
      {F::lower_alpha, 2, "b"},
      {F::lower_alpha, 702, "zz"},
      {F::lower_alpha, 4294967295u, "mwlqkwu"},
      {F::upper_roman, 27, "XXVII"},
      {F::upper_roman, 1994, "MCMXCIV"},
      {F::upper_roman, 3999, "MMMCMXCIX"},
      {F::upper_roman, 4000, "MMMCMXCIX"},
      {F::upper_roman, 0, "I"},
      {F::lower_roman, 14, "xiv"},
      {F::lower_roman, 2, "ii"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << static_cast<int>(c.format) << " " << c.n);
    EXPECT_EQ(format(c.format, c.n), c.want);
  }
}

TEST(StepLabel, Sanitize) {
  struct Case {
    std::string in;
    std::string want;
  };
  const Case cases[] = {
      {" 1 2 ", "12"},
      {"abcdefghijklmnopqrst", "abcdefghijkl"},
      {"\t\n", ""},
      {"a\xC2\xA0"
       "b\xE3\x80\x80"
       "c\xC2\x85"
       "d\xE2\x80\xAF"
       "e",
       "abcde"},  // Unicode blanks
      {std::string("x\0y\x7F"
                   "z\xC2\x9F",
                   8),
       "xyz"},  // control characters
      {"\xE4\xBD\xA0\xE5\xA5\xBD"
       "123456789012",
       "\xE4\xBD\xA0\xE5\xA5\xBD"
       "1234567890"},
      {"a\xFF"
       "b",
       "a\xEF\xBF\xBD"
       "b"},  // a malformed byte reads as U+FFFD
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(sanitize_step_label(c.in), c.want);
  }
}

TEST(StepLabel, NextTable) {
  struct Case {
    const char* label;
    F format;
    int delta;
    const char* want;
  };
  const Case cases[] = {
      // delta 0 only cleans
      {" 5 ", F::decimal, 0, "5"},
      {"", F::decimal, 0, ""},
      // empty: the first number of the format
      {"", F::lower_alpha, 1, "a"},
      {" ", F::upper_roman, -1, "I"},
      // dotted numbers
      {"7", F::decimal, 2, "9"},
      {"1.9", F::decimal, 1, "1.10"},
      {"2.1", F::decimal, -1, "2"},
      {"1.1", F::decimal, -1, "1"},
      {"1", F::decimal, -1, "1"},
      {"0", F::decimal, 1, "1"},
      {"007", F::decimal, 1, "8"},
      {"01.02", F::decimal, 1, "1.3"},
      {"5", F::decimal, -9, "1"},
      {"2147483647", F::decimal, 1, "2147483647"},
      {"4294967295", F::decimal, 1, "2147483647"},
      {"1..2", F::decimal, 1, "1..3"},  // not dotted: trailing number
      {".5", F::decimal, 1, ".6"},
      {"3.", F::decimal, 1, "3.2"},
      // Roman numerals
      {"I", F::upper_roman, 1, "II"},
      {"I", F::decimal, 1, "J"},  // a single letter is a letter
      {"IV", F::decimal, 1, "V"},
      {"ix", F::decimal, 1, "x"},
      {"Ix", F::decimal, 1, "x"},
      {"II", F::decimal, -5, "I"},
      {"MMMCMXCIX", F::decimal, 1, "MMMCMXCIX"},
      {"MMMM", F::decimal, 1, "MMMN"},  // not canonical: letters
      {"IIII", F::decimal, 1, "IIIJ"},
      {"VX", F::decimal, 1, "VY"},
      // letters
      {"B", F::decimal, 1, "C"},
      {"z", F::decimal, 1, "aa"},
      {"Az", F::decimal, 1, "BA"},
      {"Step", F::decimal, 1, "STEQ"},
      {"aa", F::decimal, -1, "z"},
      {"a", F::decimal, -1, "a"},
      {"ZZZZZZZZZZZZ", F::decimal, 1, "FXSHRXW"},  // value saturates, result caps at 2^31 - 1
      // trailing numbers
      {"Step3", F::decimal, 1, "Step4"},
      {"A1", F::decimal, -1, "A1"},
      {"A09", F::decimal, 1, "A10"},
      {"x99999999999", F::decimal, 1, "x999999999992"},  // too large for a number
      // anything else
      {"#", F::decimal, 1, "#2"},
      {"#", F::decimal, -1, "#"},
      {"\xE2\x98\x85", F::decimal, 1,
       "\xE2\x98\x85"
       "2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << '"' << c.label << "\" " << c.delta);
    EXPECT_EQ(next_step_label(c.label, c.format, c.delta), c.want);
  }
}

TEST(StepLabel, StepsThereAndBack) {
  for (F f : {F::decimal, F::upper_alpha, F::lower_alpha, F::upper_roman, F::lower_roman}) {
    for (std::uint32_t n : {1u, 2u, 9u, 26u, 27u, 49u, 702u, 1999u}) {
      const std::string label = format(f, n);
      SCOPED_TRACE(label);
      EXPECT_EQ(next_step_label(label, f, 1), format(f, n + 1));
      EXPECT_EQ(next_step_label(next_step_label(label, f, 3), f, -3), label);
    }
  }
}

}  // namespace steps_test
}  // namespace
}  // namespace vexil_app::overlay
