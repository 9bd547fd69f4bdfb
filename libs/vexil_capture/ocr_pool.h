// The worker threads that read parts of a page beside the calling thread, each with an engine of
// the fixed languages from the store for the length of one recognition.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "vexil_capture/ocr_engine.h"
#include "vexil_capture/ocr_store.h"

namespace vexil_capture::ocr_pool {

using Clock = std::chrono::steady_clock;

inline double ms_since(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// One piece of work; `engine` is null when it could not be had, and `load_error` then says why.
using Task = std::function<void(ocr_engine::TextEngine* engine, const std::string& load_error)>;

// Runs every task on the workers and on the calling thread, which uses `own`, its engine of the
// fixed languages; returns when all have finished and every engine the tasks used is back in the
// store. `busy` receives, per engine that took part, the time it spent in tasks.
void run_all(std::vector<Task> tasks, const ocr_store::FailLoad& fail_load, ocr_store::Lease& own,
             std::vector<double>& busy);

}  // namespace vexil_capture::ocr_pool
