#include "vexil_core/ascii.h"

#include <gtest/gtest.h>

namespace vexil_core::ascii {
namespace {

TEST(Ascii, FoldsOnlyTheAsciiLetters) {
  struct Case {
    std::string_view text, lowered;
  };
  const Case cases[] = {
      {"", ""},
      {"Shift-CMD-2", "shift-cmd-2"},
      {"@[`{", "@[`{"},                            // the bytes around A-Z and a-z
      {"\xC3\x89t\xC3\xA9", "\xC3\x89t\xC3\xA9"},  // UTF-8 stays as it is
      {"ZH-Hans", "zh-hans"},
  };
  for (const Case& c : cases) EXPECT_EQ(lower(c.text), c.lowered) << c.text;
  EXPECT_TRUE(equal_ignoring_case("PNG", "png"));
  EXPECT_TRUE(equal_ignoring_case("", ""));
  EXPECT_FALSE(equal_ignoring_case("png", "pngs"));
  EXPECT_FALSE(equal_ignoring_case("[", "{"));  // 0x5B and 0x7B differ by the case bit only
}

TEST(Ascii, TrimsAsciiWhiteSpaceAtBothEnds) {
  struct Case {
    std::string_view text, trimmed;
  };
  const Case cases[] = {
      {"", ""},
      {" \t\n\v\f\r", ""},
      {"  cmd-2 ", "cmd-2"},
      {"a b", "a b"},
      {"\x1F"
       "a",
       "\x1F"
       "a"},                                       // a control below tab is no space
      {"\xC2\xA0x\xC2\xA0", "\xC2\xA0x\xC2\xA0"},  // nor is a no-break space
  };
  for (const Case& c : cases) EXPECT_EQ(trim(c.text), c.trimmed);
}

}  // namespace
}  // namespace vexil_core::ascii
