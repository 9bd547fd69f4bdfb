// The budget of pictures in flight: admissions are counted, bytes wait for room, and a request
// that cannot get room in time is refused with a reason, never dropped.
#include "vexil_app/shot_image_overlay/decode_budget.h"

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <thread>

#include "vexil_app/screenshot/screenshot.h"
#include "vexil_app/testing/settings_fixtures.h"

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
  // Bytes, not the number of requests, kept it out.
  EXPECT_EQ(refused.error().fault, PictureFault::Crowded);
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
  // A held lease (a capture, paced by its own line) takes no admission, but its bytes count.
  {
    DecodeBudget::Lease capture = budget.hold();
    capture.count(60);
    EXPECT_EQ(budget.admitted(), 2u);
    EXPECT_EQ(budget.held_bytes(), 60u);
    EXPECT_FALSE(b->reserve(50).ok());
  }
  EXPECT_EQ(budget.admitted(), 2u);
  EXPECT_EQ(budget.held_bytes(), 0u);
  a.reset();
  EXPECT_TRUE(budget.admit());
}

TEST(DecodeBudget, CountedPixelsNeverWaitButOthersWaitForThem) {
  DecodeBudget budget({.max_requests = 8, .max_bytes = 100, .max_wait = 20ms});
  auto held = budget.admit(), capture = budget.admit(), next = budget.admit();
  ASSERT_TRUE(held->reserve(100).ok());
  capture->count(80);  // over the cap beside what is held: counted all the same
  EXPECT_EQ(budget.held_bytes(), 180u);
  held.reset();
  EXPECT_FALSE(next->reserve(40).ok());  // 80 + 40 is over the cap
  EXPECT_TRUE(next->reserve(20).ok());
  // A later total replaces the earlier one.
  capture->count(10);
  EXPECT_TRUE(next->reserve(90).ok());
  EXPECT_EQ(budget.held_bytes(), 100u);
}

// A picture the whole budget cannot hold is refused at once as too large, alone or beside
// others; it never waits, and never makes the others wait.
TEST(DecodeBudget, APictureLargerThanTheCapIsRefusedAtOnce) {
  DecodeBudget budget({.max_requests = 8, .max_bytes = 100, .max_wait = 60s});
  auto small = budget.admit(), huge = budget.admit();
  ASSERT_TRUE(small->reserve(10).ok());
  auto refused = huge->reserve(1000);
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error().fault, PictureFault::TooLarge) << refused.error().text;
  small.reset();
  EXPECT_FALSE(huge->reserve(1000).ok()) << "let through alone";
  EXPECT_EQ(budget.held_bytes(), 0u);
  // The whole budget for one picture is fine.
  EXPECT_TRUE(huge->reserve(100).ok());
  // A lease moved to its new owner keeps its bytes counted until that owner lets go.
  auto moved = std::make_shared<DecodeBudget::Lease>(std::move(*huge));
  huge.reset();
  EXPECT_EQ(budget.held_bytes(), 100u);
  moved.reset();
  EXPECT_EQ(budget.held_bytes(), 0u);
}

// A file decoded within a budget: counted from its header while it is held, refused as busy when
// no request can be admitted, and nothing held once let go.
TEST(DecodeBudget, FilesDecodeWithinTheBudget) {
  settings::testing::TempDir dir;
  std::vector<uint8_t> px(size_t{6} * 5 * 4, 0x40);
  const auto png = screenshot::encode_image(px, 6, 5, settings::ShotExportFormat::Png, 90).value();
  const auto file = dir.path() / "a.png";
  std::ofstream(file, std::ios::binary)
      .write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));

  DecodeBudget budget({.max_requests = 1, .max_bytes = 1000, .max_wait = 5s});
  {
    auto decoded = decode_file_within(file, budget);
    ASSERT_TRUE(decoded.ok()) << decoded.error().text;
    EXPECT_EQ(decoded->first.width, 6u);
    EXPECT_EQ(budget.held_bytes(), 6u * 5 * 4);
    // The one request is taken: the next is refused at once.
    auto busy = decode_file_within(file, budget);
    ASSERT_FALSE(busy.ok());
    EXPECT_EQ(busy.error().fault, PictureFault::Busy);
  }
  EXPECT_EQ(budget.held_bytes(), 0u);
  EXPECT_EQ(budget.admitted(), 0u);
  // A refused picture leaves nothing held either.
  std::ofstream(dir.path() / "junk.png") << "junk";
  EXPECT_FALSE(decode_file_within(dir.path() / "junk.png", budget).ok());
  EXPECT_EQ(budget.admitted(), 0u);
}

}  // namespace
}  // namespace vexil_app::shot_image_overlay
