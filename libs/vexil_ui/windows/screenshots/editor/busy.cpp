#include "vexil_ui/windows/screenshots/editor/busy.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace vexil_ui::windows::screenshots::editor {

std::optional<float> JobProgress::fraction() const {
  if (!composed_.load(std::memory_order_acquire)) return std::nullopt;
  const uint32_t total = rows_total_.load(std::memory_order_relaxed);
  if (total == 0) return std::nullopt;
  const float encoded =
      std::min(1.0f, float(rows_done_.load(std::memory_order_relaxed)) / float(total));
  return kComposedShare + (1 - kComposedShare) * encoded;
}

std::optional<BusyLine> busy_line(const Busy& busy, std::chrono::steady_clock::time_point now) {
  if (now < busy.since || now - busy.since < kBusyShownAfter) return std::nullopt;
  static constexpr const char* kKeys[] = {
      "shot-annotate-busy-copy",  "shot-annotate-busy-save", "shot-annotate-busy-export",
      "shot-annotate-busy-share", "shot-annotate-busy-pin",  "shot-annotate-busy-recognize",
  };
  BusyLine line;
  line.key = kKeys[std::min<size_t>(size_t(busy.job), std::size(kKeys) - 1)];
  if (busy.progress)
    if (const auto fraction = busy.progress->fraction())
      line.percent = std::clamp(int(std::floor(*fraction * 100)), 0, 99);
  return line;
}

}  // namespace vexil_ui::windows::screenshots::editor
