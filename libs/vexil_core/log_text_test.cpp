#include "vexil_core/log_text.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(LogText, ControlCharactersCannotForgeLines) {
  struct Case {
    std::string raw, shown;
  } cases[] = {
      {"", ""},
      {"plain.png", "plain.png"},
      {"a\nb.png", "a\\nb.png"},
      {"a\r\n00:00:01 forged line", "a\\r\\n00:00:01 forged line"},
      {std::string("t\tnul\0x", 7), "t\\tnul\\x00x"},
      {"esc\x1b[31m\x7f", "esc\\x1b[31m\\x7f"},
      // A doubled backslash keeps a literal "\n" apart from an escaped newline.
      {"back\\slash\\n", "back\\\\slash\\\\n"},
      {"\xe4\xb8\xad.png", "\xe4\xb8\xad.png"},  // UTF-8 text as it is
      {"\xff\xfe", "\xff\xfe"},                  // bytes past ASCII are not controls
  };
  for (const Case& c : cases) EXPECT_EQ(vexil_core::escape_controls(c.raw), c.shown) << c.shown;
}

}  // namespace
