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
      // Characters that turn or hide text are shown by their code, so a line reads as it is.
      {"shot\xe2\x80\xaegnp.exe", "shot\\u{202e}gnp.exe"},
      {"a\xe2\x80\x8f"
       "b\xe2\x81\xa6"
       "c\xe2\x81\xa9",
       "a\\u{200f}b\\u{2066}c\\u{2069}"},
      {"c1\xc2\x85\xc2\x9b", "c1\\u{0085}\\u{009b}"},
      {"\xd8\x9c", "\\u{061c}"},
      {"\xe2\x80\x94 \xc2\xa0", "\xe2\x80\x94 \xc2\xa0"},  // a dash and a no-break space stay
      {"\xe2\x80", "\xe2\x80"},                            // cut short: left as it is
  };
  for (const Case& c : cases) EXPECT_EQ(vexil_core::escape_controls(c.raw), c.shown) << c.shown;
}

// In a title the same characters are left out: a name shows in the order it is stored.
TEST(LogText, TitlesShowNamesInTheirStoredOrder) {
  struct Case {
    std::string raw, shown;
  } cases[] = {
      {"plain.png", "plain.png"},
      {"Annotate\xe2\x80\xaegnp.exe", "Annotategnp.exe"},
      {"a\xe2\x80\x8f"
       "b\xe2\x81\xa6"
       "c\xe2\x81\xa9\xd8\x9c",
       "abc"},
      {"line\nbreak\x1b[31m\x7f", "linebreak[31m"},
      {"\xe4\xb8\xad \xe2\x80\x94 \xc2\xa0.png", "\xe4\xb8\xad \xe2\x80\x94 \xc2\xa0.png"},
  };
  for (const Case& c : cases) EXPECT_EQ(vexil_core::without_reordering(c.raw), c.shown) << c.raw;
}

}  // namespace
