// The session's display numbers over a run of listings: monitors coming, going, coming back and
// listed in another order.
#include "vexil_capture/x11/displays.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace vexil_capture::x11 {
namespace display_numbers_test {
namespace {

using Listed = std::vector<uint32_t>;
using Numbers = std::vector<uint32_t>;

TEST(DisplayNumbers, AMonitorKeepsItsNumberWhileOthersComeAndGo) {
  constexpr uint32_t A = 301, B = 302, C = 303, D = 304;
  struct Step {
    Listed listed;
    Numbers want;
  };
  const Step steps[] = {
      {{A, B, C}, {0, 1, 2}},        // numbered in list order the first time
      {{B, C}, {1, 2}},              // the first removed: the others keep theirs
      {{A, B, C}, {0, 1, 2}},        // it comes back to its own
      {{C, A, B}, {2, 0, 1}},        // another order, the same numbers
      {{B, C, D}, {1, 2, 0}},        // a newcomer takes the lowest number free
      {{A, B, C, D}, {3, 1, 2, 0}},  // the one that came back finds its number held
      {{A, C}, {3, 2}},
  };
  DisplayNumbers numbers;
  int i = 0;
  for (const Step& step : steps) {
    SCOPED_TRACE(i++);
    EXPECT_EQ(numbers.number(step.listed), step.want);
  }
}

TEST(DisplayNumbers, TheWholeScreenAloneIsTheFirst) {
  DisplayNumbers numbers;
  EXPECT_EQ(numbers.number({0}), Numbers{0});
  EXPECT_EQ(numbers.number({}), Numbers{});
  EXPECT_EQ(numbers.number({0}), Numbers{0});
}

}  // namespace
}  // namespace display_numbers_test
}  // namespace vexil_capture::x11
