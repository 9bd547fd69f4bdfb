// The Tesseract engines of the process by language set, kept idle between recognitions and
// released after ocr_parallel::IDLE_RELEASE without use (the store's own timer thread, which also
// trims the allocator); a Lease takes one engine for a piece of work and gives it back.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "vexil_capture/ocr_engine.h"
#include "vexil_capture/ocr_openmp.h"
#include "vexil_capture/ocr_parallel.h"

namespace vexil_capture::ocr_store {

// Tests only: called before an engine is taken; true makes it fail to load. `worker` is the pool
// worker's index, or -1 for the calling thread.
using FailLoad = std::function<bool(int worker, const char* languages)>;

// An engine taken from the store for one piece of work and given back afterwards.
class Lease {
 public:
  Lease(const char* languages, int worker, const FailLoad& fail_load);
  ~Lease();
  Lease(const Lease&) = delete;
  Lease& operator=(const Lease&) = delete;

  // Null when no engine could be had; error() then says why.
  ocr_engine::TextEngine* get() const { return engine_.get(); }
  const std::string& error() const { return error_; }
  const char* languages() const { return languages_; }

 private:
  const char* languages_;
  std::string error_;
  std::unique_ptr<ocr_engine::TextEngine> engine_;
  // The recognition that holds the engine runs Tesseract's parallel regions in place: a team of
  // the runtime's threads reads a line slower even on an idle machine, and on a busy one waits
  // at every region's barrier for threads the machine has preempted.
  ocr_openmp::SerialScope alone_;
};

// Asks the store's thread to hand the allocator's free pages back to the system once no
// recognition has run for a second.
void trim_soon();

// How many engines of `languages` are held now, busy or idle.
unsigned held(const char* languages);

// The clock the idle release reads (the steady clock when empty); engines idle now count as last
// used at the new clock's present.
void set_clock(ocr_parallel::IdleClock clock);

// Releases every engine idle for IDLE_RELEASE or longer by that clock.
void release_idle();

}  // namespace vexil_capture::ocr_store
