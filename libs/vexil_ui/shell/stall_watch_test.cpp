#include "vexil_ui/shell/stall_watch.h"

#include <gtest/gtest.h>

#include <vector>

namespace vexil_ui::shell {
namespace {

using std::chrono::milliseconds;

// Ticks at given times (ms from an origin) → the block each reports and the longest.
TEST(StallMeter, TellsHowLateEachTickCame) {
  struct Case {
    const char* name;
    std::vector<int> at;
    std::vector<int> blocks;
    int longest;
  } cases[] = {
      {"on time", {0, 10, 20, 30}, {0, 0, 0, 0}, 0},
      {"early ticks are no block", {0, 4, 9}, {0, 0, 0}, 0},
      {"one block of 150 ms", {0, 10, 170, 180}, {0, 0, 150, 0}, 150},
      {"the longest of several", {0, 60, 70, 400}, {0, 50, 0, 320}, 320},
      {"the first tick is no block", {5000}, {0}, 0},
  };
  for (const Case& c : cases) {
    StallMeter meter(milliseconds(10));
    const StallMeter::Clock::time_point origin{};
    for (size_t i = 0; i < c.at.size(); ++i)
      EXPECT_EQ(meter.tick(origin + milliseconds(c.at[i])).count(), c.blocks[i])
          << c.name << " tick " << i;
    EXPECT_EQ(meter.longest().count(), c.longest) << c.name;
  }
}

}  // namespace
}  // namespace vexil_ui::shell
