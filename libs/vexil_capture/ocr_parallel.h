// How text recognition splits a large image: the page layout is found in overlapping horizontal
// bands at once (see ocr_bands.h), then runs of text lines are recognised on a pool of worker
// threads and the calling thread, each with an engine of its own, and the results are merged in
// reading order. Small images are recognised whole on the calling thread. Engines are kept warm
// between recognitions and released after IDLE_RELEASE without use. This header is the seam the
// tests and the benchmark use to pick a path, to make an engine fail and to move the clock of the
// idle release; callers use recognize_layout (ocr.h).
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "vexil_capture/error.h"
#include "vexil_capture/ocr.h"
#include "vexil_capture/ocr_bands.h"
#include "vexil_core/result.h"

namespace vexil_capture::ocr_parallel {

enum class Path {
  Automatic,  // by the image's size
  Single,     // the whole page on the calling thread
  Parallel,   // layout once, line runs on the pool
};

// Prepared images (margin and enlargement included) of fewer pixels than this are recognised
// whole: below it the layout pass and the hand-over cost more than the workers save. Measured on
// text screens: a 600 × 200 selection of a few lines gains nothing, a quarter screen gains.
inline constexpr uint64_t MIN_PARALLEL_PIXELS = 640 * 480;

// An engine of the fixed languages with what it allocates while it reads a part of a page, as
// measured: 99 MiB resident once loaded (about half of it the older engine's adaptive templates,
// which Tesseract 5.3 builds for both Chinese models even with the adaptive matcher off, and which
// no setting leaves out), and some 25 MiB of working memory while it reads; three engines reading
// a dense full screen together hold 367-400 MiB. So the budget below holds three engines: a
// fourth would take it past 400 MiB with its models alone.
inline constexpr uint64_t ENGINE_MIB = 128;
// What the engines of one recognition may hold together, and the share of the memory still
// available that they may take.
inline constexpr uint64_t ENGINES_BUDGET_MIB = 400;
inline constexpr uint64_t AVAILABLE_MEMORY_SHARE = 4;  // a quarter

// The number of engines reading a page at once (the calling thread's and the workers'): one per
// processor, as many as the budget above holds, at least 1 and at most 8.
unsigned engine_count(unsigned processors, uint64_t available_mib);

// engine_count for this process (the processors it may run on, and MemAvailable of
// /proc/meminfo), worked out once.
unsigned worker_count();

// The page is split into this many runs of lines (or fewer, one line each, on a short page),
// whatever the number of engines, so the result does not depend on the machine: three runs for
// each of three engines. Every run pays for its own thresholding, block layout and engine reset,
// so fewer, longer runs cost less in all; on a dense full screen they also read the same text as
// the whole page does. Runs are handed out from one queue, the largest first, to whichever engine
// is free; a run's cost follows its text more than its size (runs of one size on the bench screen
// take 0.4 to 0.75 s), so the engines still finish some 0.1 s apart. Other counts on the bench
// screen: 7 and 12 read a few characters differently, 18 costs a third more in all, 4 and 6 read
// the same text but their larger runs take the engines' memory to the budget's edge or past it.
inline constexpr unsigned LINE_RUNS = 9;

// The page layout of a page of at least twice ocr_bands::MIN_BAND_ROWS rows is found in this many
// bands at once, whatever the number of engines, so the lines found do not depend on the
// machine. More bands cost more in all (each reaches into its neighbours) and on a dense screen
// begin to lose short labels that the whole page's layout keeps.
inline constexpr unsigned LAYOUT_BANDS = 2;

// An engine not used for this long is released.
inline constexpr std::chrono::seconds IDLE_RELEASE{60};

struct Options {
  Path path = Path::Automatic;
  // Tests only: called before an engine is taken for a piece of work; true makes that engine fail
  // to load.
  // `worker` is the pool worker's index, or -1 for the calling thread.
  std::function<bool(int worker, const char* languages)> fail_load;
  // The benchmark's comparison: 1 finds the layout of the whole page at once.
  unsigned layout_bands = LAYOUT_BANDS;
  // The benchmark's comparison: the first reading kept, no other read or compared with it.
  bool first_reading_only = false;
};

vexil_core::Result<OcrLayout, CaptureError> recognize_layout_with(std::span<const uint8_t> pixels,
                                                                  uint32_t width, uint32_t height,
                                                                  const Options& options);

// Tests only: the text lines the layout pass of the pooled path finds in the prepared image of
// `pixels` (margin included), laid out in up to `bands` bands (1: the whole page at
// once), in reading order with their blocks.
vexil_core::Result<std::vector<ocr_bands::Line>, CaptureError> layout_lines(
    std::span<const uint8_t> pixels, uint32_t width, uint32_t height, unsigned bands);

// The path Automatic takes for an input image of this size.
Path automatic_path(uint32_t width, uint32_t height);

// How many engines of the fixed languages are held now, busy or idle (for the benchmark and
// tests).
unsigned warm_worker_engines();

// Where the last recognition on the pooled path spent its wall time, in milliseconds (for the
// benchmark). `engine_busy` holds, per engine that read runs, the time it spent reading them.
struct PhaseTimes {
  double prepare = 0;  // the prepared image
  double lease = 0;    // taking the calling thread's engine from the store
  double layout = 0;   // the page layout pass (as the caller waits for it)
  double runs = 0;     // from the first run handed out to the last one read
  double merge = 0;    // collecting the runs' lines and grouping them into lines
  std::vector<double> engine_busy;
  unsigned run_count = 0;
};
PhaseTimes last_phase_times();

// Tests only: the clock the idle release reads (the steady clock when empty). Engines idle when it
// is set count as last used at the new clock's present.
using IdleClock = std::function<std::chrono::steady_clock::time_point()>;
void set_idle_clock(IdleClock clock);

// Releases every engine idle for IDLE_RELEASE or longer by that clock; the pool's own timer calls
// it too.
void release_idle_engines();

}  // namespace vexil_capture::ocr_parallel
