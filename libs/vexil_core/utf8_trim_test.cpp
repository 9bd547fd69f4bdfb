// Trimming of Unicode white space.
#include <gtest/gtest.h>

#include "vexil_core/utf8.h"

namespace vexil_core::utf8 {
namespace {

TEST(Utf8Trim, RemovesUnicodeWhiteSpaceAtBothEndsOnly) {
  struct Case {
    std::string_view in, out;
  } cases[] = {
      {"", ""},
      {" \t\r\n", ""},
      {"  a b  ", "a b"},
      {"\xC2\xA0x\xE3\x80\x80", "x"},              // no-break space, ideographic space
      {"\xE2\x80\xA8x\xE2\x80\x89y\xC2\x85", "x\xE2\x80\x89y"},  // inner thin space stays
      {"\xE2\x80\x8Bx", "\xE2\x80\x8Bx"},          // zero-width space is no white space
      {" \xFF ", "\xFF"},                          // invalid bytes stay
      {" \xC2", "\xC2"},                           // a cut sequence stays
  };
  for (const Case& c : cases) EXPECT_EQ(trim(c.in), c.out) << c.in;
}

}  // namespace
}  // namespace vexil_core::utf8
