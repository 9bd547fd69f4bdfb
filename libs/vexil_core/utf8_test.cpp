#include "vexil_core/utf8.h"

#include <gtest/gtest.h>

namespace vexil_core::utf8 {
namespace {

TEST(Utf8, DecodeMarksMalformedBytesAndEncodeRoundTrips) {
  const std::string text = "a\xc3\xa9\xff\xe6\xa0\x87";  // a, é, a stray byte, 标
  const auto scalars = decode(text);
  ASSERT_EQ(scalars.size(), 4u);
  EXPECT_EQ(scalars[1].cp, U'é');
  EXPECT_EQ(scalars[1].offset, 1u);
  EXPECT_EQ(scalars[1].len, 2u);
  EXPECT_EQ(scalars[2].cp, 0xFFFDu);
  EXPECT_EQ(scalars[2].len, 1u);
  EXPECT_EQ(scalars[3].cp, U'标');

  std::string out;
  for (char32_t cp : {U'a', U'é', U'标', U'\U0001F600', char32_t(0xD800)}) append_utf8(out, cp);
  EXPECT_EQ(out, "a\xc3\xa9\xe6\xa0\x87\xf0\x9f\x98\x80\xef\xbf\xbd");
}

TEST(Utf8, TrimTakesUnicodeWhiteSpaceOffBothEnds) {
  EXPECT_EQ(trim(" \t a b \n"), "a b");
  EXPECT_EQ(trim("\u3000Vexil\u00a0"), "Vexil");
  EXPECT_EQ(trim("\u2003 \u2028"), "");
  EXPECT_EQ(trim("x\u200b"), "x\u200b");  // a zero-width space is not white space
  EXPECT_TRUE(is_control(0x7f));
  EXPECT_FALSE(is_control(0xa0));
}

TEST(Utf8, LossyReplacesEachMaximalInvalidSubsequence) {
  struct Case {
    std::string in, out;
  } cases[] = {
      {"plain", "plain"},
      {"caf\xC3\xA9", "caf\xC3\xA9"},
      {"a\xFF"
       "b",
       "a\xEF\xBF\xBD"
       "b"},
      // A truncated three-byte sequence is one replacement, then the next byte stands alone.
      {"\xE6\x97"
       "x",
       "\xEF\xBF\xBD"
       "x"},
      // Surrogates and overlong forms are invalid byte by byte.
      {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
      {"\xF0\x9F\x98", "\xEF\xBF\xBD"},
  };
  for (const auto& c : cases) EXPECT_EQ(lossy(c.in), c.out) << c.in;
}

// Characters put in, left out or changed, counted by code point (a CJK character is one).
TEST(Utf8, EditDistanceCountsCharactersNotBytes) {
  struct Case {
    const char* a;
    const char* b;
    size_t distance;
  };
  const Case cases[] = {
      {"", "", 0},         {"abc", "", 3},
      {"", "abc", 3},      {"kitten", "sitting", 3},
      {"截图", "蕉图", 1}, {"识别中文", "识别文", 1},
      {"点击", "Ath", 3},  {"same", "same", 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(edit_distance(code_points(c.a), code_points(c.b)), c.distance) << c.a << " / " << c.b;
    EXPECT_EQ(edit_distance(code_points(c.b), code_points(c.a)), c.distance) << c.b << " / " << c.a;
  }
}

}  // namespace
}  // namespace vexil_core::utf8
