// How the text recognition engines' OpenMP parts run. Tesseract splits parts of its networks into
// OpenMP teams; on the worker pool each engine already has a processor of its own, so those parts
// run on the calling thread alone. An OpenMP team of one still costs a team set-up and a barrier
// with a wake-up system call each time, on each of the hundreds of thousands of parallel regions
// of a page; on a thread marked here the regions run in place instead. A team of two threads per
// engine, with processors to spare, read a dense full screen 2.5 times slower than in place with
// spinning threads and 9 times slower with sleeping ones: one region (a time step of a layer) is
// too little work to share.
#pragma once

#include <cstdint>
#include <optional>

namespace vexil_capture::ocr_openmp {

// For the lifetime of the object, the calling thread runs OpenMP parallel regions in place, as one
// thread; the thread's own OpenMP setting comes back afterwards. Other threads are not affected.
// The regions come here through the GNU runtime's entry points this library defines; which ones
// Tesseract calls is checked by ocr_openmp_test against the loaded libtesseract.
class SerialScope {
 public:
  SerialScope();
  ~SerialScope();
  SerialScope(const SerialScope&) = delete;
  SerialScope& operator=(const SerialScope&) = delete;

 private:
  bool was_serial_ = false;
  int previous_threads_ = 0;
};

// The calling thread runs OpenMP parallel regions in place from now on (for threads that only read
// parts of pages).
void serial_for_good();

// On threads not marked serial: lets the OpenMP runtime shrink Tesseract's fixed-size teams to the
// idle processors, so a busy machine does not make a recognition several times slower.
void follow_the_load();

// For the lifetime of the object (a recognition), on a thread not marked serial: the runtime sizes
// the teams as follow_the_load lets it when one of Tesseract's teams fits on the processors idle at
// this moment, and otherwise the regions run in place, as in a SerialScope. The runtime measures
// the load by the 15-minute load average, which for minutes after the machine gets busy still
// allows every processor: each of a page's hundreds of thousands of regions then waits at its
// barrier for threads the busy machine has preempted: a full screen that reads in twelve seconds
// had not been read after ten minutes beside eight busy threads.
class LoadScope {
 public:
  LoadScope();
  ~LoadScope();
  LoadScope(const LoadScope&) = delete;
  LoadScope& operator=(const LoadScope&) = delete;

 private:
  std::optional<SerialScope> alone_;
};

// The processors this process may run on (taskset, a container's CPU set), not the machine's; at
// least one.
unsigned allowed_processors();

// The processors of the `processors` this process may use that no other thread wants while
// `runnable` threads of the whole machine, the caller among them, are ready to run.
unsigned idle_processors(unsigned processors, unsigned runnable);

// The largest team Tesseract asks for (its LSTM layers' four gates): with fewer processors idle,
// a recognition's regions run in place.
inline constexpr unsigned TEAM_PROCESSORS = 4;

// How many parallel regions ran in place on a serial thread so far (for the tests: it stays 0 if
// the regions did not come through here).
uint64_t regions_run_in_place();

}  // namespace vexil_capture::ocr_openmp
