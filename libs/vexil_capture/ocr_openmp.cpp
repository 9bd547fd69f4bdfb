#include "vexil_capture/ocr_openmp.h"

#include <dlfcn.h>
#include <sched.h>

#include <algorithm>
#include <atomic>
#include <thread>

namespace vexil_capture::ocr_openmp {
namespace {

thread_local bool serial_here = false;
// The sections of the `parallel sections` region running in place on this thread: the next one to
// hand out and how many there are.
struct InPlaceSections {
  bool active = false;
  unsigned next = 0;
  unsigned count = 0;
};
thread_local InPlaceSections sections_here;
std::atomic<uint64_t> in_place{0};

// The runtime's functions, looked up at run time so that a Tesseract built without OpenMP needs
// nothing.
struct Runtime {
  int (*get_threads)() = nullptr;
  void (*set_threads)(int) = nullptr;
  void (*set_dynamic)(int) = nullptr;
};

const Runtime& runtime() {
  static const Runtime found = [] {
    Runtime r;
    r.get_threads = reinterpret_cast<int (*)()>(dlsym(RTLD_DEFAULT, "omp_get_max_threads"));
    r.set_threads = reinterpret_cast<void (*)(int)>(dlsym(RTLD_DEFAULT, "omp_set_num_threads"));
    r.set_dynamic = reinterpret_cast<void (*)(int)>(dlsym(RTLD_DEFAULT, "omp_set_dynamic"));
    return r;
  }();
  return found;
}

// Even where a region does come to the runtime (a library calling it by another road), its team
// is a team of one: the thread's own setting, which regions nested in it inherit. The limit of
// active levels is left alone: it is one setting for the whole process, and changing it here
// would change the teams of every other thread.
void one_thread_in_runtime() {
  const Runtime& omp = runtime();
  if (omp.set_threads != nullptr) omp.set_threads(1);
}

}  // namespace

SerialScope::SerialScope() : was_serial_(serial_here) {
  const Runtime& omp = runtime();
  if (omp.get_threads != nullptr) previous_threads_ = omp.get_threads();
  one_thread_in_runtime();
  serial_here = true;
}

SerialScope::~SerialScope() {
  serial_here = was_serial_;
  const Runtime& omp = runtime();
  if (previous_threads_ > 0 && omp.set_threads != nullptr) omp.set_threads(previous_threads_);
}

void serial_for_good() {
  one_thread_in_runtime();
  serial_here = true;
}

void follow_the_load() {
  const Runtime& omp = runtime();
  if (omp.set_dynamic != nullptr) omp.set_dynamic(1);
}

unsigned allowed_processors() {
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  if (sched_getaffinity(0, sizeof(allowed), &allowed) != 0) {
    return std::max(1u, std::thread::hardware_concurrency());
  }
  return static_cast<unsigned>(std::max(1, CPU_COUNT(&allowed)));
}

uint64_t regions_run_in_place() { return in_place.load(std::memory_order_relaxed); }

}  // namespace vexil_capture::ocr_openmp

namespace {

template <typename Entry>
Entry runtime_entry(const char* name) {
  return reinterpret_cast<Entry>(dlsym(RTLD_NEXT, name));
}

}  // namespace

// The compiler turns every `#pragma omp parallel` into a call of an entry point of the GNU OpenMP
// runtime (its ABI since GCC 4.9): GOMP_parallel for a plain region, GOMP_parallel_sections with
// GOMP_sections_next and GOMP_sections_end_nowait for `parallel sections` (Tesseract's LSTM layers
// run one per time step). Defined here, they come before the runtime's for the libraries this
// program loads: on a serial thread a region's body runs in place, which is what a team of one
// does without the team and its barrier; elsewhere the runtime's own run. Outside a team,
// omp_get_num_threads is 1 and omp_get_thread_num 0, so the body does all the iterations itself.
extern "C" __attribute__((visibility("default"))) void GOMP_parallel(void (*fn)(void*), void* data,
                                                                     unsigned num_threads,
                                                                     unsigned flags) {
  using Entry = void (*)(void (*)(void*), void*, unsigned, unsigned);
  namespace omp = vexil_capture::ocr_openmp;
  if (omp::serial_here) {
    omp::in_place.fetch_add(1, std::memory_order_relaxed);
    // A region nested in a section of ours is not that section: a `sections` construct inside it
    // belongs to the runtime, which must hand out its numbers.
    const omp::InPlaceSections outer = omp::sections_here;
    omp::sections_here = {};
    fn(data);
    omp::sections_here = outer;
    return;
  }
  static const auto entry = runtime_entry<Entry>("GOMP_parallel");
  if (entry != nullptr) {
    entry(fn, data, num_threads, flags);
  } else {
    fn(data);  // no runtime loaded: one thread is all there is
  }
}

extern "C" __attribute__((visibility("default"))) void GOMP_parallel_sections(
    void (*fn)(void*), void* data, unsigned num_threads, unsigned count, unsigned flags) {
  using Entry = void (*)(void (*)(void*), void*, unsigned, unsigned, unsigned);
  namespace omp = vexil_capture::ocr_openmp;
  static const auto entry = runtime_entry<Entry>("GOMP_parallel_sections");
  if (omp::serial_here || entry == nullptr) {
    omp::in_place.fetch_add(1, std::memory_order_relaxed);
    // The body asks for its first section itself; a region nested in one of its sections has
    // sections of its own.
    const omp::InPlaceSections outer = omp::sections_here;
    omp::sections_here = {true, 1, count};
    fn(data);
    omp::sections_here = outer;
    return;
  }
  entry(fn, data, num_threads, count, flags);
}

extern "C" __attribute__((visibility("default"))) unsigned GOMP_sections_next() {
  using Entry = unsigned (*)();
  namespace omp = vexil_capture::ocr_openmp;
  if (omp::sections_here.active) {
    omp::InPlaceSections& s = omp::sections_here;
    return s.next <= s.count ? s.next++ : 0;  // 0: no section left
  }
  static const auto entry = runtime_entry<Entry>("GOMP_sections_next");
  return entry != nullptr ? entry() : 0;
}

extern "C" __attribute__((visibility("default"))) void GOMP_sections_end_nowait() {
  using Entry = void (*)();
  if (vexil_capture::ocr_openmp::sections_here.active) return;  // nothing to wait for
  static const auto entry = runtime_entry<Entry>("GOMP_sections_end_nowait");
  if (entry != nullptr) entry();
}
