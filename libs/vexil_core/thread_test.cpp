#include "vexil_core/thread.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "vexil_core/diag.h"
#include "vexil_core/testing/log_capture.h"

namespace vexil_core {
namespace {

TEST(Thread, NameIsCutTo15BytesOnACharacterBoundary) {
  EXPECT_EQ(os_thread_name("vexil-shot-hotkey"), "vexil-shot-hotk");
  EXPECT_EQ(os_thread_name("vexil-live"), "vexil-live");
  EXPECT_EQ(os_thread_name("abcdefghijklmn\xC3\xA9"), "abcdefghijklmn");
}

TEST(Thread, SpawnedThreadCarriesItsNameAndReportsThrows) {
  std::string seen;
  auto h = spawn_named("vexil-stage-restore", [&] { seen = current_thread_name(); });
  ASSERT_TRUE(h.ok());
  EXPECT_TRUE(h->join().ok());
  EXPECT_EQ(seen, os_thread_name("vexil-stage-restore"));

  auto bad = spawn_named("vexil-t", [] { throw std::runtime_error("boom"); });
  ASSERT_TRUE(bad.ok());
  auto joined = bad->join();
  ASSERT_FALSE(joined.ok());
  EXPECT_EQ(joined.error(), "boom");
}

TEST(Diag, LinesAreDeliveredOnceTheSinkIsSet) {
  testing::start_log_capture();
  diag::SINK.log("one");
  EXPECT_FALSE(diag::SINK.set([](diag::Level, std::string_view) {}));  // set once only
  diag::SINK.warn("two");
  EXPECT_EQ(testing::captured_log(), (std::vector<std::string>{"one", "two"}));
  EXPECT_EQ(testing::captured_warnings(), (std::vector<std::string>{"two"}));
}

}  // namespace
}  // namespace vexil_core
