#include "vexil_core/hex.h"

#include <gtest/gtest.h>

namespace vexil_core::hex {
namespace {

TEST(Hex, ColourDigitsLoseTheSpacesAndTheHashes) {
  EXPECT_EQ(colour_digits("  ##FFF "), "FFF");
  EXPECT_EQ(colour_digits("\t#12ab34\n"), "12ab34");
  EXPECT_EQ(colour_digits("# 12"), " 12");  // a space after the hash stays
  EXPECT_EQ(colour_digits("###"), "");
}

TEST(Hex, ParsesAWhole32BitNumberOnly) {
  struct Case {
    std::string_view text;
    std::optional<uint32_t> value;
  };
  const Case cases[] = {
      {"FF8040", 0xFF8040u},       {"+ff", 0xFFu},        {"ffffffff", 0xFFFFFFFFu},
      {"100000000", std::nullopt},  // past 32 bits
      {"", std::nullopt},          {"+", std::nullopt},   {"-1", std::nullopt},
      {"12g", std::nullopt},       {" 12", std::nullopt}, {"0x12", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(parse_u32(c.text), c.value) << c.text;
}

}  // namespace
}  // namespace vexil_core::hex
