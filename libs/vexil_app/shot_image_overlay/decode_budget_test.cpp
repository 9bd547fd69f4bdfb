// The budget of pictures in flight: admissions are counted, bytes wait for room, and a request
// that cannot get room in time is refused with a reason, never dropped.
#include "vexil_app/shot_image_overlay/decode_budget.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace vexil_app::shot_image_overlay {
namespace {

using namespace std::chrono_literals;

TEST(DecodeBudget, ThreePicturesUnderACapForTwo) {
  DecodeBudget budget({.max_requests = 8, .max_bytes = 200, .max_wait = 5s});
  auto a = budget.admit(), b = budget.admit(), c = budget.admit();
  ASSERT_TRUE(a && b && c);
  ASSERT_TRUE(a->reserve(100).ok());
  ASSERT_TRUE(b->reserve(100).ok());
  EXPECT_EQ(budget.held_bytes(), 200u);

  // The third waits on its own thread until the first picture is let go.
  std::atomic<bool> got{false};
  std::thread third([&] { got = c->reserve(100).ok(); });
  std::this_thread::sleep_for(50ms);
  EXPECT_FALSE(got);
  a.reset();
  third.join();
  EXPECT_TRUE(got);
  EXPECT_EQ(budget.held_bytes(), 200u);
  EXPECT_EQ(budget.admitted(), 2u);
  b.reset();
  c.reset();
  EXPECT_EQ(budget.held_bytes(), 0u);
  EXPECT_EQ(budget.admitted(), 0u);
}

TEST(DecodeBudget, AWaitThatRunsOutIsARefusalWithItsReason) {
  DecodeBudget budget({.max_requests = 8, .max_bytes = 200, .max_wait = 30ms});
  auto a = budget.admit(), b = budget.admit();
  ASSERT_TRUE(a->reserve(150).ok());
  auto refused = b->reserve(100);
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error().rfind("busy: ", 0), 0u);
  EXPECT_EQ(budget.held_bytes(), 150u);
  // The refused request still counts until it is dropped.
  EXPECT_EQ(budget.admitted(), 2u);
  b.reset();
  EXPECT_EQ(budget.admitted(), 1u);
}

TEST(DecodeBudget, AdmissionsAreBoundedAndComeBack) {
  DecodeBudget budget({.max_requests = 2, .max_bytes = 100, .max_wait = 10ms});
  auto a = budget.admit(), b = budget.admit();
  ASSERT_TRUE(a && b);
  EXPECT_FALSE(budget.admit());
  a.reset();
  EXPECT_TRUE(budget.admit());
}

TEST(DecodeBudget, APictureLargerThanTheCapGoesAloneOnly) {
  DecodeBudget budget({.max_requests = 8, .max_bytes = 100, .max_wait = 20ms});
  auto small = budget.admit(), huge = budget.admit();
  ASSERT_TRUE(small->reserve(10).ok());
  EXPECT_FALSE(huge->reserve(1000).ok());
  small.reset();
  EXPECT_TRUE(huge->reserve(1000).ok());
  EXPECT_EQ(budget.held_bytes(), 1000u);
  // A lease moved to its new owner keeps its bytes counted until that owner lets go.
  auto moved = std::make_shared<DecodeBudget::Lease>(std::move(*huge));
  huge.reset();
  EXPECT_EQ(budget.held_bytes(), 1000u);
  moved.reset();
  EXPECT_EQ(budget.held_bytes(), 0u);
}

}  // namespace
}  // namespace vexil_app::shot_image_overlay
