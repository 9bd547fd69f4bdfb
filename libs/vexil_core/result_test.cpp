#include "vexil_core/result.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace vexil_core {
namespace {

Result<int, std::string> parse_digit(char c) {
  if (c < '0' || c > '9') return Err{std::string("not a digit")};
  return c - '0';
}

Result<int, std::string> sum_digits(const char* s) {
  int total = 0;
  for (; *s; ++s) {
    VEXIL_TRY_ASSIGN(int d, parse_digit(*s));
    total += d;
  }
  return total;
}

Result<void, std::string> check(bool ok) {
  if (!ok) return Err{std::string("failed")};
  return {};
}

Result<void, std::string> check_both(bool a, bool b) {
  VEXIL_TRY(check(a));
  VEXIL_TRY(check(b));
  return {};
}

TEST(Result, ValueErrorAndPropagation) {
  EXPECT_EQ(sum_digits("123").value(), 6);
  auto bad = sum_digits("1x3");
  ASSERT_FALSE(bad.ok());
  EXPECT_EQ(bad.error(), "not a digit");
  EXPECT_EQ(bad.value_or(-1), -1);
  EXPECT_TRUE(check_both(true, true).ok());
  EXPECT_EQ(check_both(true, false).error(), "failed");
}

TEST(Result, SameValueAndErrorTypeStayApart) {
  Result<std::string, std::string> ok = std::string("v");
  Result<std::string, std::string> bad = Err{std::string("e")};
  EXPECT_TRUE(ok.ok());
  EXPECT_EQ(*ok, "v");
  EXPECT_FALSE(bad.ok());
  EXPECT_EQ(bad.error(), "e");
}

TEST(Result, MoveOnlyValues) {
  Result<std::unique_ptr<int>, std::string> r = std::make_unique<int>(7);
  std::unique_ptr<int> p = std::move(r).value();
  EXPECT_EQ(*p, 7);
}

}  // namespace
}  // namespace vexil_core
