// A file command running on the worker pool (the record's `saving`): which one, since when, and
// how far it got. The worker writes the progress, the window reads it for the status line, which
// names the command and its progress once it has run for kBusyShownAfter.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace vexil_ui::windows::screenshots::editor {

enum class BusyJob : uint8_t { Copy, Save, Export, Share, Pin, Recognize };

inline constexpr std::chrono::milliseconds kBusyShownAfter{500};

// How far a job got. Composing the picture comes first (its length is not known: no fraction
// yet), then the encoder counts rows.
class JobProgress {
 public:
  // The picture is composed; `rows` rows are to be encoded (0: the job tells no further
  // progress).
  void composed(uint32_t rows) {
    rows_total_.store(rows, std::memory_order_relaxed);
    composed_.store(true, std::memory_order_release);
  }
  // The counter the encoder raises per row.
  std::atomic<uint32_t>* rows() { return &rows_done_; }
  // 0..1 once known (composed, rows to encode): composing counts for the first kComposedShare.
  std::optional<float> fraction() const;

  static constexpr float kComposedShare = 0.2f;

 private:
  std::atomic<bool> composed_{false};
  std::atomic<uint32_t> rows_total_{0};
  std::atomic<uint32_t> rows_done_{0};
};

struct Busy {
  BusyJob job = BusyJob::Copy;
  std::chrono::steady_clock::time_point since;
  std::shared_ptr<JobProgress> progress = std::make_shared<JobProgress>();
};

// What the status line shows for a running job.
struct BusyLine {
  // The catalogue key naming the job.
  std::string key;
  // Whole percent, when the job tells its progress.
  std::optional<int> percent;
};

// The line once the job has run for kBusyShownAfter; none before (the plain "Processing…").
std::optional<BusyLine> busy_line(const Busy& busy, std::chrono::steady_clock::time_point now);

}  // namespace vexil_ui::windows::screenshots::editor
