// Whole numbers from text: signs, bounds of each width, and what is refused.
#include "vexil_core/decimal.h"

#include <gtest/gtest.h>

namespace vexil_core {
namespace {

TEST(ParseDecimal, SignsBoundsAndRefusals) {
  EXPECT_EQ(parse_decimal<int32_t>("8"), 8);
  EXPECT_EQ(parse_decimal<int32_t>("+8"), 8);
  EXPECT_EQ(parse_decimal<int32_t>("-2147483648"), INT32_MIN);
  EXPECT_EQ(parse_decimal<int32_t>("2147483647"), INT32_MAX);
  EXPECT_EQ(parse_decimal<int32_t>("0042"), 42);
  EXPECT_EQ(parse_decimal<int32_t>("2147483648"), std::nullopt);
  EXPECT_EQ(parse_decimal<int32_t>("-2147483649"), std::nullopt);
  EXPECT_EQ(parse_decimal<uint32_t>("4294967295"), UINT32_MAX);
  EXPECT_EQ(parse_decimal<uint32_t>("-1"), std::nullopt);
  EXPECT_EQ(parse_decimal<int64_t>("-9223372036854775808"), INT64_MIN);
  EXPECT_EQ(parse_decimal<int64_t>("-9223372036854775809"), std::nullopt);
  EXPECT_EQ(parse_decimal<uint64_t>("18446744073709551615"), UINT64_MAX);
  EXPECT_EQ(parse_decimal<uint64_t>("18446744073709551616"), std::nullopt);
  for (const char* bad : {"", "+", "-", " 1", "1 ", "1.0", "1e3", "0x10", "--1", "+-1", "1a"})
    EXPECT_EQ(parse_decimal<int32_t>(bad), std::nullopt) << bad;
}

}  // namespace
}  // namespace vexil_core
