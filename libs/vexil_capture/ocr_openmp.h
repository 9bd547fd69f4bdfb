// How the text recognition engines' OpenMP parts run. Tesseract splits parts of its networks into
// OpenMP teams; every recognition runs those parts on its own thread alone (a page split over the
// worker pool has an engine per processor already, and a team reads a small page slower too: a
// line in 38 ms where in place takes 22, and on a busy machine each region waits at its barrier
// for the team's preempted threads). An OpenMP team of one still costs a team set-up and a barrier
// with a wake-up system call each time, on each of the hundreds of thousands of parallel regions
// of a page; on a thread marked here the regions run in place instead. A team of two threads per
// engine, with processors to spare, read a dense full screen 2.5 times slower than in place with
// spinning threads and 9 times slower with sleeping ones: one region (a time step of a layer) is
// too little work to share.
#pragma once

#include <cstdint>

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
// idle processors.
void follow_the_load();

// The processors this process may run on (taskset, a container's CPU set), not the machine's; at
// least one.
unsigned allowed_processors();

// How many parallel regions ran in place on a serial thread so far (for the tests: it stays 0 if
// the regions did not come through here).
uint64_t regions_run_in_place();

}  // namespace vexil_capture::ocr_openmp
