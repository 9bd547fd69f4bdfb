// How text recognition splits a large image: the page layout is found once, then runs of text
// lines are recognised on a pool of worker threads, each with its own warm engine, and the
// results are merged in reading order. Small images are recognised whole on the calling thread.
// This header is the seam the tests and the benchmark use to pick a path and to make an engine
// fail; callers use recognize_layout (ocr.h).
#pragma once

#include <cstdint>
#include <functional>
#include <span>

#include "vexil_capture/error.h"
#include "vexil_capture/ocr.h"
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

// The number of workers: the processors of the machine, at least 1 and at most 8.
unsigned worker_count();

struct Options {
  Path path = Path::Automatic;
  // Tests only: called before an engine is created; true makes that engine fail to load.
  // `worker` is the pool worker's index, or -1 for the calling thread.
  std::function<bool(int worker, const char* languages)> fail_load;
};

vexil_core::Result<OcrLayout, CaptureError> recognize_layout_with(std::span<const uint8_t> pixels,
                                                                  uint32_t width, uint32_t height,
                                                                  const Options& options);

// The path Automatic takes for an input image of this size.
Path automatic_path(uint32_t width, uint32_t height);

// How many engines the pool's workers hold now (for the benchmark's memory figure and tests).
unsigned warm_worker_engines();

}  // namespace vexil_capture::ocr_parallel
