// The status line of a running file command: nothing of its own for the first half second, then
// its name, and its percent once the worker tells how far it got.
#include "vexil_ui/windows/screenshots/editor/busy.h"

#include <gtest/gtest.h>

namespace vexil_ui::windows::screenshots::editor {
namespace {

using std::chrono::milliseconds;

TEST(EditorBusyLine, NamesTheJobAfterHalfASecondWithItsProgress) {
  const auto start = std::chrono::steady_clock::time_point() + std::chrono::hours(1);
  struct Case {
    const char* name;
    int after_ms;
    bool composed;
    uint32_t rows_total, rows_done;
    bool shown;
    std::optional<int> percent;
  };
  const Case cases[] = {
      {"at once", 0, false, 0, 0, false, std::nullopt},
      {"just before half a second", 499, true, 100, 50, false, std::nullopt},
      {"composing: no fraction yet", 500, false, 0, 0, true, std::nullopt},
      {"composed, nothing encoded", 800, true, 100, 0, true, 20},
      {"half encoded", 800, true, 100, 50, true, 60},
      {"all rows: stays below 100 until the job ends", 800, true, 100, 100, true, 99},
      {"no rows to count", 800, true, 0, 0, true, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Busy busy;
    busy.job = BusyJob::Copy;
    busy.since = start;
    if (c.composed) busy.progress->composed(c.rows_total);
    busy.progress->rows()->store(c.rows_done);
    const auto line = busy_line(busy, start + milliseconds(c.after_ms));
    ASSERT_EQ(line.has_value(), c.shown);
    if (!line) continue;
    EXPECT_EQ(line->key, "shot-annotate-busy-copy");
    EXPECT_EQ(line->percent, c.percent);
  }
  // A clock that went back shows nothing rather than a huge elapsed time.
  Busy busy;
  busy.since = start;
  EXPECT_FALSE(busy_line(busy, start - milliseconds(2000)));
}

TEST(EditorBusyLine, EachJobHasItsOwnText) {
  const std::pair<BusyJob, const char*> jobs[] = {
      {BusyJob::Copy, "shot-annotate-busy-copy"},
      {BusyJob::Save, "shot-annotate-busy-save"},
      {BusyJob::Export, "shot-annotate-busy-export"},
      {BusyJob::Share, "shot-annotate-busy-share"},
      {BusyJob::Pin, "shot-annotate-busy-pin"},
      {BusyJob::Recognize, "shot-annotate-busy-recognize"},
  };
  for (const auto& [job, key] : jobs) {
    Busy busy;
    busy.job = job;
    const auto line = busy_line(busy, busy.since + kBusyShownAfter);
    ASSERT_TRUE(line);
    EXPECT_EQ(line->key, key);
  }
}

}  // namespace
}  // namespace vexil_ui::windows::screenshots::editor
