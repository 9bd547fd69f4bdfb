// The line of capture requests: a bounded number run at once, the rest wait in order holding
// nothing, a full line turns requests away, and a turn ends however its capture ends.
#include "vexil_ui/roads/capture_line.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include "vexil_ui/testing/qt_app.h"
#include "vexil_ui/testing/wait.h"

namespace vexil_ui::roads {
namespace {

// A line whose captures keep their turns here until the test ends them.
struct LineUnderTest {
  explicit LineUnderTest(CaptureLineLimits limits, CaptureLine::Room room = {})
      : line(limits, std::move(room)) {}
  bool push(std::string name, bool first = false) {
    return line.push(
        [this, name](CaptureLine::Turn turn) {
          started.push_back(name);
          turns.push_back(std::move(turn));
        },
        first);
  }
  // Ends the oldest turn still held (which may start the next capture at once).
  void end_one() {
    CaptureLine::Turn turn = std::move(turns.front());
    turns.erase(turns.begin());
    turn.reset();
  }
  CaptureLine line;
  std::vector<std::string> started;
  std::vector<CaptureLine::Turn> turns;
};

class CaptureLineTest : public ::testing::Test {
 protected:
  void SetUp() override { testing::qt_app(); }
};

TEST_F(CaptureLineTest, AFloodRunsAFewAtOnceAndEveryRequestStartsInOrder) {
  LineUnderTest t({.running = 3, .waiting = 1000});
  constexpr int kRequests = 200;
  for (int i = 0; i < kRequests; ++i) ASSERT_TRUE(t.push(std::to_string(i)));
  EXPECT_EQ(t.started.size(), 3u);
  EXPECT_EQ(t.line.waiting(), size_t{kRequests - 3});
  size_t most_running = 0;
  while (!t.turns.empty()) {
    most_running = std::max(most_running, t.line.running());
    t.end_one();
  }
  EXPECT_EQ(most_running, 3u);
  ASSERT_EQ(t.started.size(), size_t{kRequests});
  for (int i = 0; i < kRequests; ++i) EXPECT_EQ(t.started[size_t(i)], std::to_string(i));
  EXPECT_EQ(t.line.running(), 0u);
  EXPECT_EQ(t.line.waiting(), 0u);
}

TEST_F(CaptureLineTest, AFullLineTurnsRequestsAwayUntilOneStarts) {
  LineUnderTest t({.running = 1, .waiting = 2});
  EXPECT_TRUE(t.push("running"));
  EXPECT_TRUE(t.push("a"));
  EXPECT_TRUE(t.push("b"));
  EXPECT_FALSE(t.push("c"));
  t.end_one();
  EXPECT_TRUE(t.push("d"));
  while (!t.turns.empty()) t.end_one();
  EXPECT_EQ(t.started, (std::vector<std::string>{"running", "a", "b", "d"}));
}

TEST_F(CaptureLineTest, AFramedCaptureGoesBeforeTheWaitingOnes) {
  LineUnderTest t({.running = 1, .waiting = 10});
  t.push("link 1");
  t.push("link 2");
  t.push("link 3");
  t.push("framed", true);
  while (!t.turns.empty()) t.end_one();
  EXPECT_EQ(t.started, (std::vector<std::string>{"link 1", "framed", "link 2", "link 3"}));
}

// Without room for pictures only one capture runs, and one always may: pictures held by open
// windows never stop the user's shot.
TEST_F(CaptureLineTest, WithoutRoomOneRunsAtATime) {
  bool room = false;
  LineUnderTest t({.running = 3, .waiting = 10}, [&] { return room; });
  t.push("a");
  t.push("b");
  t.push("c");
  EXPECT_EQ(t.started, std::vector<std::string>{"a"});
  t.end_one();
  EXPECT_EQ(t.started, (std::vector<std::string>{"a", "b"}));
  room = true;
  t.end_one();
  EXPECT_EQ(t.started, (std::vector<std::string>{"a", "b", "c"}));
}

// A capture that fails on the spot drops its turn inside its start; one whose job ends on a
// worker thread ends its turn there. Either way the next request starts.
TEST_F(CaptureLineTest, ATurnEndsHoweverItsCaptureEnds) {
  CaptureLine line({.running = 1, .waiting = 10});
  std::vector<std::string> started;
  std::vector<std::thread> workers;
  for (const char* name : {"fails at once", "ends on a worker", "last"}) {
    line.push([&, name = std::string(name)](CaptureLine::Turn turn) {
      started.push_back(name);
      if (name == "ends on a worker")
        workers.emplace_back([turn = std::move(turn)]() mutable { turn.reset(); });
    });
  }
  // The first dropped its turn at once: the second started within the same push.
  EXPECT_EQ(started, (std::vector<std::string>{"fails at once", "ends on a worker"}));
  for (auto& w : workers) w.join();
  ASSERT_TRUE(testing::wait_for([&] { return started.size() == 3; }));
  EXPECT_EQ(started.back(), "last");
  EXPECT_TRUE(testing::wait_for([&] { return line.running() == 0; }));
}

}  // namespace
}  // namespace vexil_ui::roads
