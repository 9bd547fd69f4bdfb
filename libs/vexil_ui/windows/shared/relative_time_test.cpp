// The age labels of shots: the bounds between the messages, the future, and the date from two
// weeks on in each language's form.
#include "vexil_ui/windows/shared/relative_time.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "vexil_ui/i18n/i18n.h"

namespace vexil_ui::windows {
namespace {

constexpr int64_t kThen = 1700000000;  // 2023-11-14 22:13:20 UTC

class RelativeTime : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("TZ", "UTC", 1);
    tzset();
  }
  void TearDown() override { i18n::manager::init(std::string("en-US")); }
};

TEST_F(RelativeTime, BoundsInEnglish) {
  i18n::manager::init(std::string("en-US"));
  const i18n::Locale en = i18n::Locale::en_us();
  struct Case {
    int64_t elapsed;
    const char* text;
  };
  const Case cases[] = {
      {0, "Just now"},       {59, "Just now"},         {60, "1 minute ago"},
      {119, "1 minute ago"}, {120, "2 minutes ago"},   {3599, "59 minutes ago"},
      {3600, "1 hour ago"},  {86399, "23 hours ago"},  {86400, "Yesterday"},
      {172799, "Yesterday"}, {172800, "2 days ago"},   {1209599, "13 days ago"},
      {-1, "Just now"},      {-86400 * 3, "Just now"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(relative_time(kThen, kThen + c.elapsed, en), c.text) << c.elapsed;
}

TEST_F(RelativeTime, LabelsCarryTheirCounts) {
  EXPECT_EQ(relative_time_label(kThen, kThen + 3599), (RelativeTimeLabel{"time-minutes-ago", 59}));
  EXPECT_EQ(relative_time_label(kThen, kThen + 86399), (RelativeTimeLabel{"time-hours-ago", 23}));
  EXPECT_EQ(relative_time_label(kThen, kThen + 1209599), (RelativeTimeLabel{"time-days-ago", 13}));
  EXPECT_EQ(relative_time_label(kThen, kThen + 1209600), RelativeTimeLabel{});
  // A moment long before the epoch still gets the date, not an overflowed count.
  EXPECT_EQ(relative_time_label(INT64_MIN, INT64_MAX), RelativeTimeLabel{});
}

// From 14 days on: the short date of the language, never the raw seconds.
TEST_F(RelativeTime, TwoWeeksGiveTheShortDate) {
  i18n::manager::init(std::string("en-US"));
  EXPECT_EQ(relative_time(kThen, kThen + 1209600, i18n::Locale::en_us()), "11/14/23");
  i18n::manager::init(std::string("zh-CN"));
  EXPECT_EQ(relative_time(kThen, kThen + 1209600, i18n::Locale::zh_cn()), "2023/11/14");
  EXPECT_EQ(relative_time(kThen, kThen + 59, i18n::Locale::zh_cn()),
            i18n::manager::lookup_message("time-just-now"));
  EXPECT_NE(relative_time(kThen, kThen + 120, i18n::Locale::zh_cn()), "2 minutes ago");
}

// The wall-clock form: a creation time past the signed range is "Just now".
TEST_F(RelativeTime, WallClockForm) {
  i18n::manager::init(std::string("en-US"));
  EXPECT_EQ(relative_time(UINT64_MAX), "Just now");
  EXPECT_EQ(relative_time(uint64_t{0}).empty(), false);
}

}  // namespace
}  // namespace vexil_ui::windows
