// The recognition engines behind recognize_layout and recognize_qr_layout: Tesseract for text
// (instances per language set kept between recognitions and released after a minute idle),
// ZXing for QR codes.
#include <tesseract/baseapi.h>
#include <tesseract/resultiterator.h>

// ZXing 1.4 gives the text as UTF-8 only with ZX_USE_UTF8.
#define ZX_USE_UTF8 1
#include <ZXing/ReadBarcode.h>
#include <malloc.h>
#include <sched.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <fstream>
#include <functional>
#include <latch>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <numeric>
#include <optional>
#include <thread>

#include "vexil_capture/ocr.h"
#include "vexil_capture/ocr_bands.h"
#include "vexil_capture/ocr_layout.h"
#include "vexil_capture/ocr_openmp.h"
#include "vexil_capture/ocr_parallel.h"
#include "vexil_core/thread.h"
#include "vexil_core/utf8.h"

namespace vexil_capture {
namespace {

namespace layout = ocr_layout;
using vexil_core::Err;
using vexil_core::Result;

// The fixed languages first; English alone stands in for automatic detection.
constexpr const char* FIXED_LANGUAGES = "chi_sim+chi_tra+eng";
constexpr const char* FALLBACK_LANGUAGES = "eng";

// The resolution Tesseract is told for one pixel of the input image. Its page layout removes thin
// strokes longer than a quarter inch as ruling lines: at a screen's 96 dpi that is 24 px, so the
// strokes of ideographs from about 30 px were taken away ("截图工具" at 32 px came back as "具").
// At 240 dpi ideographs up to about 70 px keep their strokes; at 300 dpi isolated labels of 15 px
// begin to be dropped as noise.
constexpr int SOURCE_DPI = 240;

using Clock = std::chrono::steady_clock;

double ms_since(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// The phases of the last pooled recognition, for last_phase_times.
std::mutex phases_mutex;
ocr_parallel::PhaseTimes phases;

CaptureError ocr_failed(const std::string& why) {
  return CaptureError::encoder("OCR failed: " + why);
}
CaptureError qr_failed(const std::string& why) {
  return CaptureError::encoder("QR failed: " + why);
}

// A rectangle of the prepared image in pixels, right and bottom exclusive.
using Region = ocr_bands::Box;

std::string load_error(const char* languages) {
  return std::string("cannot load the Tesseract language data ") + languages;
}

class TextEngine {
 public:
  explicit TextEngine(const char* languages) : api_(std::make_unique<tesseract::TessBaseAPI>()) {
    ocr_openmp::follow_the_load();
    // The LSTM recogniser uses neither the older engine's adaptive classifier nor a document
    // dictionary, so nothing of one image carries into the next through them; the reset that
    // used to run before every region only rebuilt the classifier's tables for every character of
    // all three languages. Both stay off.
    std::vector<std::string> names{"classify_enable_adaptive_matcher", "tessedit_enable_doc_dict"};
    std::vector<std::string> values{"0", "0"};
    if (api_->Init(nullptr, languages, tesseract::OEM_LSTM_ONLY, nullptr, 0, &names, &values,
                   false) != 0) {
      error_ = load_error(languages);
      api_.reset();
    }
  }
  ~TextEngine() {
    if (api_) api_->End();
  }
  TextEngine(const TextEngine&) = delete;
  TextEngine& operator=(const TextEngine&) = delete;

  bool loaded() const { return api_ != nullptr; }
  const std::string& error() const { return error_; }

  // The text lines Tesseract finds in the whole prepared image, with full layout analysis:
  // screenshots hold columns, sidebars and scattered labels.
  Result<std::vector<layout::Observation>, std::string> recognize(
      const layout::PreparedImage& image) {
    return recognize_region(image, {0, 0, int(image.width), int(image.height)},
                            tesseract::PSM_AUTO);
  }

  // The text lines of one region of the prepared image, read as one block of text.
  Result<std::vector<layout::Observation>, std::string> recognize_block(
      const layout::PreparedImage& image, Region region) {
    return recognize_region(image, region, tesseract::PSM_SINGLE_BLOCK);
  }

  // Page layout of one region without recognition: the text lines in Tesseract's reading order,
  // in pixels of the prepared image, each with the index of the block it belongs to.
  Result<std::vector<ocr_bands::Line>, std::string> analyse(const layout::PreparedImage& image,
                                                            Region region) {
    if (!api_) return Err{error_};
    set_region(image, region, tesseract::PSM_AUTO);
    std::vector<ocr_bands::Line> lines;
    std::unique_ptr<tesseract::PageIterator> it(api_->AnalyseLayout());
    int block = -1;
    if (it) {
      do {
        if (it->IsAtBeginningOf(tesseract::RIL_BLOCK)) ++block;
        if (!PTIsTextType(it->BlockType())) continue;
        Region r;
        if (it->BoundingBox(tesseract::RIL_TEXTLINE, &r.left, &r.top, &r.right, &r.bottom)) {
          lines.push_back({{r.left + region.left, r.top + region.top, r.right + region.left,
                            r.bottom + region.top},
                           block});
        }
      } while (it->Next(tesseract::RIL_TEXTLINE));
    }
    api_->Clear();
    return lines;
  }

 private:
  void set_region(const layout::PreparedImage& image, Region region, tesseract::PageSegMode mode) {
    // Tesseract reads 4-byte pixels as R, G, B, A: images are prepared in that order.
    const std::size_t stride = std::size_t{image.width} * 4;
    // Only the region's rows and columns are handed over (Tesseract copies what it is given).
    api_->SetImage(
        image.pixels.data() + std::size_t(region.top) * stride + std::size_t(region.left) * 4,
        region.right - region.left, region.bottom - region.top, 4, int(stride));
    api_->SetSourceResolution(static_cast<int>(SOURCE_DPI * image.factor));
    api_->SetPageSegMode(mode);
  }

  Result<std::vector<layout::Observation>, std::string> recognize_region(
      const layout::PreparedImage& image, Region region, tesseract::PageSegMode mode) {
    if (!api_) return Err{error_};
    set_region(image, region, mode);
    const int status = api_->Recognize(nullptr);
    std::vector<layout::Observation> out;
    if (status == 0) {
      std::unique_ptr<tesseract::ResultIterator> it(api_->GetIterator());
      if (it) {
        do {
          std::unique_ptr<char[]> text(it->GetUTF8Text(tesseract::RIL_TEXTLINE));
          int left = 0, top = 0, right = 0, bottom = 0;
          if (!text || !it->BoundingBox(tesseract::RIL_TEXTLINE, &left, &top, &right, &bottom)) {
            continue;
          }
          std::string line(text.get());
          while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
          out.push_back(
              {std::move(line), layout::norm_box(image, left + region.left, top + region.top,
                                                 right + region.left, bottom + region.top)});
        } while (it->Next(tesseract::RIL_TEXTLINE));
      }
    }
    api_->Clear();
    if (status != 0) return Err{std::string("Tesseract could not recognise the image")};
    return out;
  }

  std::unique_ptr<tesseract::TessBaseAPI> api_;
  std::string error_;
};

using FailLoad = std::function<bool(int worker, const char* languages)>;

constexpr std::chrono::seconds TRIM_DELAY{1};

// Every engine of the process, by language set: idle ones wait here between recognitions and are
// released after IDLE_RELEASE without use, by a timer thread of the store's own, so a feature used
// now and then does not keep hundreds of megabytes. An engine is used by one thread at a time; it
// may move between threads from one use to the next.
class EngineStore {
 public:
  // Never destroyed: at exit, shut_down (below) releases the engines instead.
  static EngineStore& instance() {
    static EngineStore* const store = new EngineStore;
    return *store;
  }

  // An idle engine for `languages`, or a new one; null with the load error's text when it cannot
  // be had. `worker` is for the tests' fail_load.
  std::unique_ptr<TextEngine> take(const char* languages, int worker, const FailLoad& fail_load,
                                   std::string& error) {
    if (fail_load && fail_load(worker, languages)) {
      error = load_error(languages);
      return nullptr;
    }
    {
      std::lock_guard lock(mutex_);
      for (auto it = idle_.begin(); it != idle_.end(); ++it) {
        if (it->languages == languages) {
          std::unique_ptr<TextEngine> engine = std::move(it->engine);
          idle_.erase(it);
          return engine;
        }
      }
      ++held_[languages];
    }
    auto engine = std::make_unique<TextEngine>(languages);
    if (!engine->loaded()) {
      error = engine->error();
      engine.reset();
      std::lock_guard lock(mutex_);
      --held_[languages];
      return nullptr;
    }
    // Tesseract's engines share dictionaries through a cache of static lifetime that exists only
    // from the first engine on; a function registered with atexit after it runs before its
    // destructor, so the engines are gone before the cache is.
    static std::once_flag registered;
    std::call_once(registered, [] { std::atexit([] { instance().shut_down(); }); });
    return engine;
  }

  // Takes back an engine that take gave, as last used now.
  void give_back(const char* languages, std::unique_ptr<TextEngine> engine) {
    if (!engine) return;
    {
      std::lock_guard lock(mutex_);
      if (stopping_) {
        --held_[languages];
        return;  // after shut_down: the engine goes with this scope
      }
      idle_.push_back({languages, std::move(engine), now_locked()});
      start_timer_locked();
    }
    wake_.notify_all();
  }

  // Asks the store's thread to hand the allocator's free pages back to the system once no
  // recognition has run for TRIM_DELAY: a page read right after another finds them in place, and
  // the trim never holds up a recognition's allocations.
  void trim_soon() {
    {
      std::lock_guard lock(mutex_);
      if (stopping_) return;
      trim_pending_ = true;
      trim_due_ = std::chrono::steady_clock::now() + TRIM_DELAY;
      start_timer_locked();
    }
    wake_.notify_all();
  }

  unsigned held(const char* languages) {
    std::lock_guard lock(mutex_);
    const auto it = held_.find(languages);
    return it == held_.end() ? 0 : it->second;
  }

  void set_clock(ocr_parallel::IdleClock clock) {
    std::lock_guard lock(mutex_);
    clock_ = std::move(clock);
    for (Idle& idle : idle_) idle.last_used = now_locked();
  }

  // Stops the timer and releases the idle engines.
  void shut_down() {
    std::vector<Idle> idle;
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
      idle.swap(idle_);
      for (const Idle& i : idle) --held_[i.languages];
    }
    wake_.notify_all();
    (void)timer_.join();
  }

  void release_idle() {
    std::vector<std::unique_ptr<TextEngine>> expired;
    {
      std::lock_guard lock(mutex_);
      expired = take_expired_locked();
    }
    drop(std::move(expired));
  }

 private:
  struct Idle {
    std::string languages;
    std::unique_ptr<TextEngine> engine;
    std::chrono::steady_clock::time_point last_used;
  };

  EngineStore() = default;

  std::chrono::steady_clock::time_point now_locked() const {
    return clock_ ? clock_() : std::chrono::steady_clock::now();
  }

  std::vector<std::unique_ptr<TextEngine>> take_expired_locked() {
    std::vector<std::unique_ptr<TextEngine>> expired;
    const auto now = now_locked();
    for (auto it = idle_.begin(); it != idle_.end();) {
      if (now - it->last_used >= ocr_parallel::IDLE_RELEASE) {
        --held_[it->languages];
        expired.push_back(std::move(it->engine));
        it = idle_.erase(it);
      } else {
        ++it;
      }
    }
    return expired;
  }

  // Engines are destroyed outside the lock (it takes a while); the allocator is then asked to
  // hand the freed pages back, which it otherwise keeps in its per-thread arenas.
  static void drop(std::vector<std::unique_ptr<TextEngine>> expired) {
    if (expired.empty()) return;
    expired.clear();
    malloc_trim(0);
  }

  void start_timer_locked() {
    if (timer_started_) return;
    auto handle = vexil_core::spawn_named("vexil-ocr-idle", [this] { time_idle_engines(); });
    if (!handle.ok()) return;  // engines then stay until the next recognition's release
    timer_ = std::move(handle).value();
    timer_started_ = true;
  }

  // Sleeps until the engine idle longest has been idle for IDLE_RELEASE, then releases what has.
  // The wait is by the steady clock; a test's clock is read again after it, so a moved clock is
  // seen within IDLE_RELEASE.
  void time_idle_engines() {
    using Duration = std::chrono::steady_clock::duration;
    std::unique_lock lock(mutex_);
    while (!stopping_) {
      const auto steady_now = std::chrono::steady_clock::now();
      if (trim_pending_ && steady_now >= trim_due_ && !engine_out_locked()) {
        trim_pending_ = false;
        lock.unlock();
        malloc_trim(0);
        lock.lock();
        continue;
      }
      std::optional<Duration> wait;
      if (!idle_.empty()) {
        auto oldest = idle_.front().last_used;
        for (const Idle& idle : idle_) oldest = std::min(oldest, idle.last_used);
        const auto due = oldest + ocr_parallel::IDLE_RELEASE - now_locked();
        if (due <= Duration::zero()) {
          auto expired = take_expired_locked();
          lock.unlock();
          drop(std::move(expired));
          lock.lock();
          continue;
        }
        wait = std::min<Duration>(due, ocr_parallel::IDLE_RELEASE);
      }
      // A trim whose time has come while an engine is out waits for give_back's wake-up.
      if (trim_pending_ && steady_now < trim_due_) {
        wait = std::min<Duration>(wait.value_or(Duration::max()), trim_due_ - steady_now);
      }
      if (wait) {
        wake_.wait_for(lock, *wait);
      } else {
        wake_.wait(lock);
      }
    }
  }

  // True while a recognition has an engine of the store.
  bool engine_out_locked() const {
    unsigned held = 0;
    for (const auto& [languages, count] : held_) held += count;
    return held > idle_.size();
  }

  std::mutex mutex_;
  std::condition_variable wake_;
  std::vector<Idle> idle_;
  std::map<std::string, unsigned, std::less<>> held_;  // busy and idle
  ocr_parallel::IdleClock clock_;
  vexil_core::JoinHandle timer_;
  bool timer_started_ = false;
  bool trim_pending_ = false;
  std::chrono::steady_clock::time_point trim_due_;
  bool stopping_ = false;
};

// An engine taken from the store for one piece of work and given back afterwards.
class Lease {
 public:
  Lease(const char* languages, int worker, const FailLoad& fail_load)
      : languages_(languages),
        engine_(EngineStore::instance().take(languages, worker, fail_load, error_)) {
    ocr_openmp::follow_the_load();
  }
  ~Lease() { EngineStore::instance().give_back(languages_, std::move(engine_)); }
  Lease(const Lease&) = delete;
  Lease& operator=(const Lease&) = delete;

  TextEngine* get() const { return engine_.get(); }
  const std::string& error() const { return error_; }

 private:
  const char* languages_;
  std::string error_;
  std::unique_ptr<TextEngine> engine_;
};

// Workers that recognise regions with the fixed languages, each with an engine from the store for
// the length of one recognition. The calling thread works through the queue beside them, so the
// pool has one thread fewer than the engines that read a page. Made on first use and kept for
// the process; a worker without work holds no engine.
class WorkerPool {
 public:
  // `engine` is null when it could not be had; then `load_error` says why.
  using Task = std::function<void(TextEngine* engine, const std::string& load_error)>;

  static WorkerPool& instance() {
    static WorkerPool pool(ocr_parallel::worker_count() - 1);
    return pool;
  }

  ~WorkerPool() {
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    wake_.notify_all();
    for (auto& thread : threads_) (void)thread.join();
  }

  // Runs every task on the workers and on the calling thread, which uses `own`, its engine of the
  // fixed languages; returns when all have finished.
  // `busy` receives, per engine that took part, the time it spent in tasks.
  void run_all(std::vector<Task> tasks, const FailLoad& fail_load, Lease& own,
               std::vector<double>& busy) {
    std::latch done(static_cast<std::ptrdiff_t>(tasks.size()));
    std::map<int, double> busy_by_worker;
    {
      std::lock_guard lock(mutex_);
      for (Task& task : tasks) {
        queue_.push_back({std::move(task), &fail_load, &done, &busy_by_worker});
      }
    }
    wake_.notify_all();
    work_through_queue(-1, &own);
    done.wait();
    std::lock_guard lock(mutex_);
    busy.clear();
    for (const auto& [worker, ms] : busy_by_worker) busy.push_back(ms);
  }

 private:
  struct Job {
    Task task;
    const FailLoad* fail_load;
    std::latch* done;
    std::map<int, double>* busy;  // guarded by mutex_
  };

  explicit WorkerPool(unsigned count) {
    for (unsigned i = 0; i < count; ++i) {
      auto handle = vexil_core::spawn_named("vexil-ocr-" + std::to_string(i),
                                            [this, i] { work(static_cast<int>(i)); });
      if (!handle.ok()) break;  // fewer workers; the calling thread still does the work
      threads_.push_back(std::move(handle).value());
    }
  }

  // Takes jobs until the queue is empty, all with one engine: `own`, or one taken from the store
  // on the first job and given back at the end. A job counts as done only when the next one has
  // finished or the engine is back in the store, so a recognition that returns finds every engine
  // it used idle again.
  void work_through_queue(int worker, Lease* own) {
    std::optional<Lease> taken;
    std::latch* finished = nullptr;
    for (;;) {
      std::unique_lock lock(mutex_);
      if (queue_.empty()) break;
      Job job = std::move(queue_.front());
      queue_.pop_front();
      lock.unlock();
      if (own == nullptr) own = &taken.emplace(FIXED_LANGUAGES, worker, FailLoad{});
      const bool fail = *job.fail_load && (*job.fail_load)(worker, FIXED_LANGUAGES);
      const auto started = Clock::now();
      try {
        if (fail) {
          job.task(nullptr, load_error(FIXED_LANGUAGES));
        } else {
          job.task(own->get(), own->error());
        }
      } catch (...) {
        // A task reports its own failures; nothing may escape into a worker.
      }
      {
        const double took = ms_since(started);
        std::lock_guard busy_lock(mutex_);
        (*job.busy)[worker] += took;
      }
      if (finished != nullptr) finished->count_down();
      finished = job.done;
    }
    taken.reset();
    if (finished != nullptr) finished->count_down();
  }

  void work(int index) {
    // Tesseract's OpenMP teams would multiply every worker's threads: one each.
    ocr_openmp::serial_for_good();
    std::unique_lock lock(mutex_);
    while (!stopping_) {
      wake_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
      if (stopping_) break;
      lock.unlock();
      work_through_queue(index, nullptr);
      lock.lock();
    }
  }

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<Job> queue_;
  std::vector<vexil_core::JoinHandle> threads_;
  bool stopping_ = false;
};

// Groups the analysed lines into runs of consecutive lines of one block, a few lines each, so
// that every engine gets several runs and no run crosses a column. Each run's region is the
// union of its lines, grown as said below.
std::vector<Region> line_runs(const std::vector<ocr_bands::Line>& lines,
                              const layout::PreparedImage& image) {
  constexpr std::size_t runs_wanted = ocr_parallel::LINE_RUNS;
  const std::size_t per_run =
      std::max<std::size_t>(1, (lines.size() + runs_wanted - 1) / runs_wanted);
  std::vector<std::pair<std::size_t, std::size_t>> runs;  // [first, last) line indexes
  for (std::size_t i = 0; i < lines.size();) {
    std::size_t j = i + 1;
    while (j < lines.size() && j - i < per_run && lines[j].block == lines[i].block) ++j;
    runs.emplace_back(i, j);
    i = j;
  }
  std::vector<Region> regions;
  for (const auto& [first, last] : runs) {
    Region r = lines[first].box;
    for (std::size_t k = first + 1; k < last; ++k) {
      const Region& l = lines[k].box;
      r.left = std::min(r.left, l.left);
      r.top = std::min(r.top, l.top);
      r.right = std::max(r.right, l.right);
      r.bottom = std::max(r.bottom, l.bottom);
    }
    // Marks the layout pass left out of a line's box (commas, accents) lie close to it: grow the
    // region by half a line each way, but only up to the middle of the gap to a line outside the
    // run that overlaps it sideways.
    const int grow = std::max(4, (lines[first].box.bottom - lines[first].box.top) / 2);
    int top = r.top - grow, bottom = r.bottom + grow;
    for (std::size_t k = 0; k < lines.size(); ++k) {
      if (k >= first && k < last) continue;
      const Region& l = lines[k].box;
      if (l.right <= r.left || l.left >= r.right) continue;
      if (l.bottom <= r.top) top = std::max(top, (l.bottom + r.top + 1) / 2);
      if (l.top >= r.bottom) bottom = std::min(bottom, (l.top + r.bottom) / 2);
    }
    r.left = std::max(0, r.left - grow);
    r.right = std::min(int(image.width), r.right + grow);
    r.top = std::max(0, top);
    r.bottom = std::min(int(image.height), bottom);
    if (r.right > r.left && r.bottom > r.top) regions.push_back(r);
  }
  return regions;
}

// The page layout of the prepared image in up to `bands` bands at once, on the pool and the
// calling thread (`own` is its engine), merged into the lines of the whole page. An error in any
// band fails the whole layout.
Result<std::vector<ocr_bands::Line>, std::string> page_layout(const layout::PreparedImage& image,
                                                              Lease& own, const FailLoad& fail_load,
                                                              unsigned bands_wanted) {
  const std::vector<ocr_bands::Band> bands = ocr_bands::plan(int(image.height), bands_wanted);
  const int width = int(image.width);
  if (bands.size() == 1) return own.get()->analyse(image, {0, 0, width, int(image.height)});
  std::vector<Result<std::vector<ocr_bands::Line>, std::string>> found(bands.size(),
                                                                       Err{std::string("not run")});
  std::vector<WorkerPool::Task> tasks;
  for (std::size_t k = 0; k < bands.size(); ++k) {
    tasks.push_back([&, k](TextEngine* engine, const std::string& load_error) {
      found[k] = engine ? engine->analyse(image, {0, bands[k].top, width, bands[k].bottom})
                        : Result<std::vector<ocr_bands::Line>, std::string>(Err{load_error});
    });
  }
  std::vector<double> busy;
  WorkerPool::instance().run_all(std::move(tasks), fail_load, own, busy);
  std::vector<std::vector<ocr_bands::Line>> lines;
  for (auto& f : found) {
    if (!f.ok()) return Err{f.error()};
    lines.push_back(std::move(f).value());
  }
  return ocr_bands::merge(bands, lines);
}

// Pass A with the fixed languages, split over the pool. An error in any run fails the whole pass,
// so a partial result never passes for a whole one.
Result<std::vector<layout::Observation>, std::string> fixed_pass_parallel(
    const layout::PreparedImage& image, const ocr_parallel::Options& options,
    ocr_parallel::PhaseTimes& times) {
  const FailLoad& fail_load = options.fail_load;
  auto started = Clock::now();
  Lease own(FIXED_LANGUAGES, -1, fail_load);
  TextEngine* engine = own.get();
  if (!engine) return Err{own.error()};
  times.lease = ms_since(started);
  const ocr_openmp::SerialScope alone;
  started = Clock::now();
  VEXIL_TRY_ASSIGN(auto lines, page_layout(image, own, fail_load, options.layout_bands));
  times.layout = ms_since(started);
  if (lines.empty()) return engine->recognize(image);

  const std::vector<Region> regions = line_runs(lines, image);
  std::vector<Result<std::vector<layout::Observation>, std::string>> results(
      regions.size(), Err{std::string("not run")});
  // The largest runs go first, so the page does not wait for a large run started last.
  std::vector<std::size_t> order(regions.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  auto area = [&](std::size_t i) {
    return int64_t{regions[i].right - regions[i].left} * (regions[i].bottom - regions[i].top);
  };
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return area(a) > area(b); });
  std::vector<WorkerPool::Task> tasks;
  for (const std::size_t i : order) {
    tasks.push_back([&, i](TextEngine* worker_engine, const std::string& load_error) {
      results[i] = worker_engine
                       ? worker_engine->recognize_block(image, regions[i])
                       : Result<std::vector<layout::Observation>, std::string>(Err{load_error});
    });
  }
  started = Clock::now();
  WorkerPool::instance().run_all(std::move(tasks), fail_load, own, times.engine_busy);
  times.runs = ms_since(started);
  times.run_count = static_cast<unsigned>(regions.size());
  started = Clock::now();
  // Each thread's allocator arena keeps what the engines freed (page images, blobs, network
  // buffers of a few tens of megabytes per engine): hand it back soon rather than hold it until
  // the engines go, on the store's thread, so the page does not wait for it.
  EngineStore::instance().trim_soon();
  std::vector<layout::Observation> found;
  for (auto& r : results) {
    if (!r.ok()) return Err{r.error()};
    for (auto& o : std::move(r).value()) found.push_back(std::move(o));
  }
  times.merge = ms_since(started);
  return found;
}

Result<OcrLayout, CaptureError> text_layout(std::span<const uint8_t> pixels, uint32_t width,
                                            uint32_t height, const ocr_parallel::Options& options) {
  ocr_parallel::PhaseTimes times;
  auto started = Clock::now();
  // In Tesseract's byte order (the colour order hardly matters for text but is kept right);
  // shared read-only by every engine.
  const layout::PreparedImage image =
      layout::prepare(pixels, width, height, layout::Channels::Rgba);
  times.prepare = ms_since(started);
  const ocr_parallel::Path path = options.path == ocr_parallel::Path::Automatic
                                      ? ocr_parallel::automatic_path(width, height)
                                      : options.path;
  auto whole_page =
      [&](const char* languages) -> Result<std::vector<layout::Observation>, std::string> {
    const Lease engine(languages, -1, options.fail_load);
    if (!engine.get()) return Err{engine.error()};
    return engine.get()->recognize(image);
  };
  // Pass A with the fixed languages; pass B when A fails or finds nothing. A's error is dropped
  // when B runs; B's error counts only when A failed.
  auto a = path == ocr_parallel::Path::Parallel ? fixed_pass_parallel(image, options, times)
                                                : whole_page(FIXED_LANGUAGES);
  std::vector<layout::Observation> found;
  if (!a.ok()) {
    auto b = whole_page(FALLBACK_LANGUAGES);
    if (!b.ok()) return Err{ocr_failed(b.error())};
    found = std::move(b).value();
  } else {
    found = std::move(a).value();
    std::erase_if(
        found, [](const layout::Observation& o) { return vexil_core::utf8::trim(o.text).empty(); });
    if (found.empty()) {
      auto b = whole_page(FALLBACK_LANGUAGES);
      if (b.ok()) found = std::move(b).value();
    }
  }
  started = Clock::now();
  OcrLayout result = layout::text_lines(image, std::move(found));
  times.merge += ms_since(started);
  if (path == ocr_parallel::Path::Parallel) {
    std::lock_guard lock(phases_mutex);
    phases = std::move(times);
  }
  return result;
}

Result<OcrLayout, CaptureError> qr_layout(std::span<const uint8_t> pixels, uint32_t width,
                                          uint32_t height) {
  const layout::PreparedImage image = layout::prepare(pixels, width, height);
  const ZXing::ImageView view(image.pixels.data(), static_cast<int>(image.width),
                              static_cast<int>(image.height), ZXing::ImageFormat::BGRX,
                              static_cast<int>(image.width * 4));
  const ZXing::DecodeHints hints = ZXing::DecodeHints().setFormats(ZXing::BarcodeFormat::QRCode);
  std::vector<layout::Observation> found;
  for (const ZXing::Result& r : ZXing::ReadBarcodes(view, hints)) {
    if (!r.isValid()) continue;
    const auto& pos = r.position();
    int left = INT_MAX, top = INT_MAX, right = INT_MIN, bottom = INT_MIN;
    for (const ZXing::PointI& p :
         {pos.topLeft(), pos.topRight(), pos.bottomRight(), pos.bottomLeft()}) {
      left = std::min(left, p.x);
      top = std::min(top, p.y);
      right = std::max(right, p.x + 1);
      bottom = std::max(bottom, p.y + 1);
    }
    found.push_back({r.text(), layout::norm_box(image, left, top, right, bottom)});
  }
  return layout::qr_lines(image, std::move(found));
}

}  // namespace

Result<OcrLayout, CaptureError> recognize_layout(std::span<const uint8_t> pixels, uint32_t width,
                                                 uint32_t height) {
  return ocr_parallel::recognize_layout_with(pixels, width, height, {});
}

namespace ocr_parallel {

unsigned engine_count(unsigned processors, uint64_t available_mib) {
  const uint64_t budget = std::min(ENGINES_BUDGET_MIB, available_mib / AVAILABLE_MEMORY_SHARE);
  const uint64_t by_memory = budget / ENGINE_MIB;
  return static_cast<unsigned>(
      std::clamp<uint64_t>(std::min<uint64_t>(processors, by_memory), 1, 8));
}

unsigned worker_count() {
  static const unsigned count = [] {
    uint64_t available_kib = 0;
    std::ifstream meminfo("/proc/meminfo");
    std::string key;
    uint64_t value = 0;
    while (meminfo >> key >> value) {
      if (key == "MemAvailable:") {
        available_kib = value;
        break;
      }
      meminfo.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
    }
    // Without the figure, the budget alone bounds the engines.
    const uint64_t available_mib =
        available_kib > 0 ? available_kib / 1024 : ENGINES_BUDGET_MIB * AVAILABLE_MEMORY_SHARE;
    // The processors this process may run on (taskset, a container's CPU set), not the machine's.
    unsigned processors = std::thread::hardware_concurrency();
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (sched_getaffinity(0, sizeof(allowed), &allowed) == 0) {
      processors = static_cast<unsigned>(CPU_COUNT(&allowed));
    }
    return engine_count(std::max(1u, processors), available_mib);
  }();
  return count;
}

Path automatic_path(uint32_t width, uint32_t height) {
  const uint64_t prepared = (uint64_t{width} + 2 * layout::MARGIN) * (height + 2 * layout::MARGIN);
  return prepared < MIN_PARALLEL_PIXELS || worker_count() < 2 ? Path::Single : Path::Parallel;
}

Result<std::vector<ocr_bands::Line>, CaptureError> layout_lines(std::span<const uint8_t> pixels,
                                                                uint32_t width, uint32_t height,
                                                                unsigned bands) {
  if (layout::too_small(pixels, width, height)) {
    return Err{CaptureError::target_unavailable("ocr image buffer is empty or too small")};
  }
  // In Tesseract's byte order (the colour order hardly matters for text but is kept right);
  // shared read-only by every engine.
  const layout::PreparedImage image =
      layout::prepare(pixels, width, height, layout::Channels::Rgba);
  Lease own(FIXED_LANGUAGES, -1, {});
  if (!own.get()) return Err{ocr_failed(own.error())};
  const ocr_openmp::SerialScope alone;
  auto lines = page_layout(image, own, {}, bands);
  if (!lines.ok()) return Err{ocr_failed(lines.error())};
  return std::move(lines).value();
}

unsigned warm_worker_engines() { return EngineStore::instance().held(FIXED_LANGUAGES); }

PhaseTimes last_phase_times() {
  std::lock_guard lock(phases_mutex);
  return phases;
}

void set_idle_clock(IdleClock clock) { EngineStore::instance().set_clock(std::move(clock)); }

void release_idle_engines() { EngineStore::instance().release_idle(); }

Result<OcrLayout, CaptureError> recognize_layout_with(std::span<const uint8_t> pixels,
                                                      uint32_t width, uint32_t height,
                                                      const Options& options) {
  if (layout::too_small(pixels, width, height)) {
    return Err{CaptureError::target_unavailable("ocr image buffer is empty or too small")};
  }
  try {
    return text_layout(pixels, width, height, options);
  } catch (const std::exception& e) {
    return Err{ocr_failed(e.what())};
  }
}

}  // namespace ocr_parallel

Result<OcrLayout, CaptureError> recognize_qr_layout(std::span<const uint8_t> pixels, uint32_t width,
                                                    uint32_t height) {
  if (layout::too_small(pixels, width, height)) {
    return Err{CaptureError::target_unavailable("qr image buffer is empty or too small")};
  }
  try {
    return qr_layout(pixels, width, height);
  } catch (const std::exception& e) {
    return Err{qr_failed(e.what())};
  }
}

}  // namespace vexil_capture
