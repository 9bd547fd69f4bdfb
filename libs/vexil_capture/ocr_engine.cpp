// The recognition engines behind recognize_layout and recognize_qr_layout: Tesseract for text
// (one instance per language set on each calling thread, and one per pool worker, created on
// first use and kept), ZXing for QR codes.
#include <tesseract/baseapi.h>
#include <tesseract/resultiterator.h>

// ZXing 1.4 gives the text as UTF-8 only with ZX_USE_UTF8.
#define ZX_USE_UTF8 1
#include <ZXing/ReadBarcode.h>
#include <dlfcn.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <deque>
#include <functional>
#include <latch>
#include <map>
#include <memory>
#include <mutex>
#include <numeric>
#include <thread>

#include "vexil_capture/ocr.h"
#include "vexil_capture/ocr_layout.h"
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

// Tesseract runs parts of its networks in OpenMP teams of a fixed size. On a busy machine the
// team's threads wait for each other's time slices and a recognition takes several times longer
// (34 s instead of 11 s for a full screen on two contended processors). Dynamic teams let the
// OpenMP runtime shrink them to the idle processors. The setting belongs to the calling thread; it
// is looked up at run time so that a Tesseract built without OpenMP needs nothing.
void let_openmp_follow_the_load() {
  using SetDynamic = void (*)(int);
  if (auto set = reinterpret_cast<SetDynamic>(dlsym(RTLD_DEFAULT, "omp_set_dynamic"))) set(1);
}

// While the pool reads a page, the calling thread runs Tesseract's OpenMP parts alone, as the
// workers do: a team of its own would spin on processors the workers need. Its own setting comes
// back afterwards.
class OneOpenMpThread {
 public:
  OneOpenMpThread() {
    using GetMax = int (*)();
    auto get = reinterpret_cast<GetMax>(dlsym(RTLD_DEFAULT, "omp_get_max_threads"));
    set_ = setter();
    if (get == nullptr || set_ == nullptr) return;
    previous_ = get();
    set_(1);
  }
  ~OneOpenMpThread() {
    if (set_ != nullptr && previous_ > 0) set_(previous_);
  }
  OneOpenMpThread(const OneOpenMpThread&) = delete;
  OneOpenMpThread& operator=(const OneOpenMpThread&) = delete;

  // For a thread that only ever reads parts of pages.
  static void for_good() {
    if (auto set = setter()) set(1);
  }

 private:
  using SetThreads = void (*)(int);
  static SetThreads setter() {
    return reinterpret_cast<SetThreads>(dlsym(RTLD_DEFAULT, "omp_set_num_threads"));
  }
  SetThreads set_ = nullptr;
  int previous_ = 0;
};

CaptureError ocr_failed(const std::string& why) {
  return CaptureError::encoder("OCR failed: " + why);
}
CaptureError qr_failed(const std::string& why) {
  return CaptureError::encoder("QR failed: " + why);
}

// Tesseract reads 4-byte pixels as R, G, B, A; the colour order hardly matters for text but is
// kept right. Converted once per recognition and shared read-only by every worker.
std::vector<uint8_t> to_rgba(const layout::PreparedImage& image) {
  std::vector<uint8_t> rgba(image.bgra.size());
  for (std::size_t i = 0; i < rgba.size(); i += 4) {
    rgba[i] = image.bgra[i + 2];
    rgba[i + 1] = image.bgra[i + 1];
    rgba[i + 2] = image.bgra[i];
    rgba[i + 3] = 255;
  }
  return rgba;
}

// A rectangle of the prepared image in pixels, right and bottom exclusive.
struct Region {
  int left = 0, top = 0, right = 0, bottom = 0;
};

std::string load_error(const char* languages) {
  return std::string("cannot load the Tesseract language data ") + languages;
}

class TextEngine {
 public:
  explicit TextEngine(const char* languages) : api_(std::make_unique<tesseract::TessBaseAPI>()) {
    let_openmp_follow_the_load();
    if (api_->Init(nullptr, languages, tesseract::OEM_LSTM_ONLY) != 0) {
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
      const layout::PreparedImage& image, const std::vector<uint8_t>& rgba) {
    return recognize_region(image, rgba, {0, 0, int(image.width), int(image.height)},
                            tesseract::PSM_AUTO);
  }

  // The text lines of one region of the prepared image, read as one block of text.
  Result<std::vector<layout::Observation>, std::string> recognize_block(
      const layout::PreparedImage& image, const std::vector<uint8_t>& rgba, Region region) {
    return recognize_region(image, rgba, region, tesseract::PSM_SINGLE_BLOCK);
  }

  // Page layout without recognition: the text lines in Tesseract's reading order, each with the
  // index of the block it belongs to.
  Result<std::vector<std::pair<Region, int>>, std::string> analyse(
      const layout::PreparedImage& image, const std::vector<uint8_t>& rgba) {
    if (!api_) return Err{error_};
    set_region(image, rgba, {0, 0, int(image.width), int(image.height)}, tesseract::PSM_AUTO);
    std::vector<std::pair<Region, int>> lines;
    std::unique_ptr<tesseract::PageIterator> it(api_->AnalyseLayout());
    int block = -1;
    if (it) {
      do {
        if (it->IsAtBeginningOf(tesseract::RIL_BLOCK)) ++block;
        if (!PTIsTextType(it->BlockType())) continue;
        Region r;
        if (it->BoundingBox(tesseract::RIL_TEXTLINE, &r.left, &r.top, &r.right, &r.bottom)) {
          lines.emplace_back(r, block);
        }
      } while (it->Next(tesseract::RIL_TEXTLINE));
    }
    api_->Clear();
    return lines;
  }

 private:
  void set_region(const layout::PreparedImage& image, const std::vector<uint8_t>& rgba,
                  Region region, tesseract::PageSegMode mode) {
    const std::size_t stride = std::size_t{image.width} * 4;
    // Only the region's rows and columns are handed over (Tesseract copies what it is given).
    api_->SetImage(rgba.data() + std::size_t(region.top) * stride + std::size_t(region.left) * 4,
                   region.right - region.left, region.bottom - region.top, 4, int(stride));
    api_->SetSourceResolution(static_cast<int>(SOURCE_DPI * image.factor));
    api_->SetPageSegMode(mode);
    // Every recognition starts from the same state: the engine's document dictionary would
    // otherwise carry words of earlier images (or earlier regions) into this one.
    api_->ClearAdaptiveClassifier();
  }

  Result<std::vector<layout::Observation>, std::string> recognize_region(
      const layout::PreparedImage& image, const std::vector<uint8_t>& rgba, Region region,
      tesseract::PageSegMode mode) {
    if (!api_) return Err{error_};
    set_region(image, rgba, region, mode);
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

// The engine of the calling thread for `languages`, created on the thread's first use and kept.
// Null with the load error's text when it cannot be had.
TextEngine* caller_engine(const char* languages, const FailLoad& fail_load, std::string& error) {
  if (fail_load && fail_load(-1, languages)) {
    error = load_error(languages);
    return nullptr;
  }
  thread_local std::map<std::string, std::unique_ptr<TextEngine>> engines;
  auto& engine = engines[languages];
  if (!engine) engine = std::make_unique<TextEngine>(languages);
  if (!engine->loaded()) {
    error = engine->error();
    return nullptr;
  }
  return engine.get();
}

// Workers that recognise regions with the fixed languages, each with its own engine (engines are
// not shared between threads). The calling thread works through the queue beside them with its
// own engine, so the pool has one thread fewer than the workers it stands for. Made on first use
// and kept for the process. A worker's engine is created on its first task; engines of workers
// other than the first are released after a minute without work, since each holds about a
// hundred megabytes of language models.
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

  // Runs every task on the workers and the calling thread; returns when all have finished.
  void run_all(std::vector<Task> tasks, const FailLoad& fail_load) {
    std::latch done(static_cast<std::ptrdiff_t>(tasks.size()));
    {
      std::lock_guard lock(mutex_);
      for (Task& task : tasks) queue_.push_back({std::move(task), &fail_load, &done});
    }
    wake_.notify_all();
    for (;;) {
      std::unique_lock lock(mutex_);
      if (queue_.empty()) break;
      Job job = std::move(queue_.front());
      queue_.pop_front();
      lock.unlock();
      std::string error;
      TextEngine* engine = caller_engine(FIXED_LANGUAGES, *job.fail_load, error);
      execute(job, engine, error);
    }
    done.wait();
  }

  unsigned warm_engines() {
    std::lock_guard lock(mutex_);
    return warm_;
  }

 private:
  struct Job {
    Task task;
    const FailLoad* fail_load;
    std::latch* done;
  };

  explicit WorkerPool(unsigned count) {
    for (unsigned i = 0; i < count; ++i) {
      auto handle = vexil_core::spawn_named("vexil-ocr-" + std::to_string(i),
                                            [this, i] { work(static_cast<int>(i)); });
      if (!handle.ok()) break;  // fewer workers; the calling thread still does the work
      threads_.push_back(std::move(handle).value());
    }
  }

  static void execute(Job& job, TextEngine* engine, const std::string& error) {
    try {
      job.task(engine, error);
    } catch (...) {
      // A task reports its own failures; nothing may escape into a worker.
    }
    job.done->count_down();
  }

  void work(int index) {
    // Tesseract's OpenMP teams would multiply every worker's threads: one each.
    OneOpenMpThread::for_good();
    std::unique_ptr<TextEngine> engine;
    std::unique_lock lock(mutex_);
    while (!stopping_) {
      const bool woke =
          wake_.wait_for(lock, IDLE_RELEASE, [&] { return stopping_ || !queue_.empty(); });
      if (stopping_) break;
      if (!woke) {
        if (index > 0 && engine) {
          --warm_;
          lock.unlock();
          engine.reset();
          lock.lock();
        }
        continue;
      }
      Job job = std::move(queue_.front());
      queue_.pop_front();
      lock.unlock();
      std::string error;
      TextEngine* use = nullptr;
      if (*job.fail_load && (*job.fail_load)(index, FIXED_LANGUAGES)) {
        error = load_error(FIXED_LANGUAGES);
      } else {
        if (!engine) {
          engine = std::make_unique<TextEngine>(FIXED_LANGUAGES);
          std::lock_guard count(mutex_);
          ++warm_;
        }
        if (engine->loaded()) {
          use = engine.get();
        } else {
          error = engine->error();
        }
      }
      execute(job, use, error);
      lock.lock();
    }
    lock.unlock();
    engine.reset();
  }

  static constexpr std::chrono::seconds IDLE_RELEASE{60};

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<Job> queue_;
  std::vector<vexil_core::JoinHandle> threads_;
  unsigned warm_ = 0;
  bool stopping_ = false;
};

// Groups the analysed lines into runs of consecutive lines of one block, a few lines each, so
// that every worker gets several runs and no run crosses a column. Each run's region is the
// union of its lines, grown as said below.
std::vector<Region> line_runs(const std::vector<std::pair<Region, int>>& lines, unsigned workers,
                              const layout::PreparedImage& image) {
  const std::size_t per_run =
      std::max<std::size_t>(1, (lines.size() + workers * 3 - 1) / (workers * 3));
  std::vector<std::pair<std::size_t, std::size_t>> runs;  // [first, last) line indexes
  for (std::size_t i = 0; i < lines.size();) {
    std::size_t j = i + 1;
    while (j < lines.size() && j - i < per_run && lines[j].second == lines[i].second) ++j;
    runs.emplace_back(i, j);
    i = j;
  }
  std::vector<Region> regions;
  for (const auto& [first, last] : runs) {
    Region r = lines[first].first;
    for (std::size_t k = first + 1; k < last; ++k) {
      const Region& l = lines[k].first;
      r.left = std::min(r.left, l.left);
      r.top = std::min(r.top, l.top);
      r.right = std::max(r.right, l.right);
      r.bottom = std::max(r.bottom, l.bottom);
    }
    // Marks the layout pass left out of a line's box (commas, accents) lie close to it: grow the
    // region by half a line each way, but only up to the middle of the gap to a line outside the
    // run that overlaps it sideways.
    const int grow = std::max(4, (lines[first].first.bottom - lines[first].first.top) / 2);
    int top = r.top - grow, bottom = r.bottom + grow;
    for (std::size_t k = 0; k < lines.size(); ++k) {
      if (k >= first && k < last) continue;
      const Region& l = lines[k].first;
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

// Pass A with the fixed languages, split over the pool. An error in any run fails the whole pass,
// so a partial result never passes for a whole one.
Result<std::vector<layout::Observation>, std::string> fixed_pass_parallel(
    const layout::PreparedImage& image, const std::vector<uint8_t>& rgba,
    const FailLoad& fail_load) {
  std::string error;
  TextEngine* engine = caller_engine(FIXED_LANGUAGES, fail_load, error);
  if (!engine) return Err{error};
  const OneOpenMpThread alone;
  VEXIL_TRY_ASSIGN(auto lines, engine->analyse(image, rgba));
  if (lines.empty()) return engine->recognize(image, rgba);

  const std::vector<Region> regions = line_runs(lines, ocr_parallel::worker_count(), image);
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
                       ? worker_engine->recognize_block(image, rgba, regions[i])
                       : Result<std::vector<layout::Observation>, std::string>(Err{load_error});
    });
  }
  WorkerPool::instance().run_all(std::move(tasks), fail_load);
  std::vector<layout::Observation> found;
  for (auto& r : results) {
    if (!r.ok()) return Err{r.error()};
    for (auto& o : std::move(r).value()) found.push_back(std::move(o));
  }
  return found;
}

Result<OcrLayout, CaptureError> text_layout(std::span<const uint8_t> pixels, uint32_t width,
                                            uint32_t height, const ocr_parallel::Options& options) {
  const layout::PreparedImage image = layout::prepare(pixels, width, height);
  const std::vector<uint8_t> rgba = to_rgba(image);
  const ocr_parallel::Path path = options.path == ocr_parallel::Path::Automatic
                                      ? ocr_parallel::automatic_path(width, height)
                                      : options.path;
  auto whole_page =
      [&](const char* languages) -> Result<std::vector<layout::Observation>, std::string> {
    std::string error;
    TextEngine* engine = caller_engine(languages, options.fail_load, error);
    if (!engine) return Err{error};
    return engine->recognize(image, rgba);
  };
  // Pass A with the fixed languages; pass B when A fails or finds nothing. A's error is dropped
  // when B runs; B's error counts only when A failed.
  auto a = path == ocr_parallel::Path::Parallel
               ? fixed_pass_parallel(image, rgba, options.fail_load)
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
  return layout::text_lines(image, std::move(found));
}

Result<OcrLayout, CaptureError> qr_layout(std::span<const uint8_t> pixels, uint32_t width,
                                          uint32_t height) {
  const layout::PreparedImage image = layout::prepare(pixels, width, height);
  const ZXing::ImageView view(image.bgra.data(), static_cast<int>(image.width),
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

unsigned worker_count() { return std::clamp(std::thread::hardware_concurrency(), 1u, 8u); }

Path automatic_path(uint32_t width, uint32_t height) {
  const uint64_t prepared = (uint64_t{width} + 2 * layout::MARGIN) * (height + 2 * layout::MARGIN);
  return prepared < MIN_PARALLEL_PIXELS || worker_count() < 2 ? Path::Single : Path::Parallel;
}

unsigned warm_worker_engines() { return WorkerPool::instance().warm_engines(); }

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
