// Text recognition of a page: small pages whole on the calling thread, large ones on the pool
// (the page layout in bands, then runs of lines read by every engine at once), with a second pass
// in English alone when the fixed languages fail or find nothing; the other readings worth making
// of a page (Chinese in the other script, tall lines shrunk, an enlarged page at its own size),
// the one that agrees best with the picture kept; and the seams of ocr_parallel.h.
#include "vexil_capture/ocr_parallel.h"

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <limits>
#include <mutex>
#include <numeric>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vexil_capture/ocr.h"
#include "vexil_capture/ocr_agreement.h"
#include "vexil_capture/ocr_bands.h"
#include "vexil_capture/ocr_engine.h"
#include "vexil_capture/ocr_layout.h"
#include "vexil_capture/ocr_openmp.h"
#include "vexil_capture/ocr_pool.h"
#include "vexil_capture/ocr_store.h"
#include "vexil_core/utf8.h"

namespace vexil_capture {
namespace {

namespace layout = ocr_layout;
using ocr_engine::FALLBACK_LANGUAGES;
using ocr_engine::Region;
using ocr_engine::TextEngine;
using ocr_pool::Clock;
using ocr_pool::ms_since;
using ocr_store::FailLoad;
using ocr_store::Lease;
using vexil_core::Err;
using vexil_core::Result;

// The phases of the last pooled recognition, for last_phase_times.
std::mutex phases_mutex;
ocr_parallel::PhaseTimes phases;

// A page whose tallest line is taller than this (input pixels) is read again shrunk so that line
// is READ_LINE high.
constexpr float TALL_PAGE_LINE = 64;
constexpr double READ_LINE = 40;

CaptureError ocr_failed(const std::string& why) {
  return CaptureError::encoder("OCR failed: " + why);
}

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
  std::vector<ocr_pool::Task> tasks;
  for (std::size_t k = 0; k < bands.size(); ++k) {
    tasks.push_back([&, k](TextEngine* engine, const std::string& load_error) {
      found[k] = engine ? engine->analyse(image, {0, bands[k].top, width, bands[k].bottom})
                        : Result<std::vector<ocr_bands::Line>, std::string>(Err{load_error});
    });
  }
  std::vector<double> busy;
  ocr_pool::run_all(std::move(tasks), fail_load, own, busy);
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
    const layout::PreparedImage& image, const char* languages, const ocr_parallel::Options& options,
    ocr_parallel::PhaseTimes& times) {
  const FailLoad& fail_load = options.fail_load;
  auto started = Clock::now();
  Lease own(languages, -1, fail_load);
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
  std::vector<ocr_pool::Task> tasks;
  for (const std::size_t i : order) {
    tasks.push_back([&, i](TextEngine* worker_engine, const std::string& load_error) {
      results[i] = worker_engine
                       ? worker_engine->recognize_block(image, regions[i])
                       : Result<std::vector<layout::Observation>, std::string>(Err{load_error});
    });
  }
  started = Clock::now();
  ocr_pool::run_all(std::move(tasks), fail_load, own, times.engine_busy);
  times.runs = ms_since(started);
  times.run_count = static_cast<unsigned>(regions.size());
  started = Clock::now();
  // Each thread's allocator arena keeps what the engines freed (page images, blobs, network
  // buffers of a few tens of megabytes per engine): hand it back soon rather than hold it until
  // the engines go, on the store's thread, so the page does not wait for it.
  ocr_store::trim_soon();
  std::vector<layout::Observation> found;
  for (auto& r : results) {
    if (!r.ok()) return Err{r.error()};
    for (auto& o : std::move(r).value()) found.push_back(std::move(o));
  }
  times.merge = ms_since(started);
  return found;
}

// One reading of the prepared page with `languages` (pass A) on `path`, as lines of the input.
Result<OcrLayout, std::string> read_page(const layout::PreparedImage& image, const char* languages,
                                         ocr_parallel::Path path,
                                         const ocr_parallel::Options& options,
                                         ocr_parallel::PhaseTimes& times) {
  Result<std::vector<layout::Observation>, std::string> found = Err{std::string()};
  if (path == ocr_parallel::Path::Parallel) {
    found = fixed_pass_parallel(image, languages, options, times);
  } else {
    const Lease engine(languages, -1, options.fail_load);
    if (!engine.get()) return Err{engine.error()};
    found = engine.get()->recognize(image);
  }
  if (!found.ok()) return Err{found.error()};
  return layout::text_lines(image, std::move(found).value());
}

// The input shrunk so that its tallest line is READ_LINE pixels high, read whole with
// `languages`, its lines in pixels of the input again.
std::optional<OcrLayout> read_shrunk(std::span<const uint8_t> pixels, uint32_t width,
                                     uint32_t height, double scale, const char* languages,
                                     const ocr_parallel::Options& options) {
  uint32_t w = 0, h = 0;
  const std::vector<uint8_t> small = layout::shrink(pixels, width, height, scale, w, h);
  const layout::PreparedImage image = layout::prepare(small, w, h, layout::Channels::Rgba);
  ocr_parallel::PhaseTimes ignored;
  auto read = read_page(image, languages, ocr_parallel::Path::Single, options, ignored);
  if (!read.ok()) return std::nullopt;
  OcrLayout out = std::move(read).value();
  const double sx = double(width) / w, sy = double(height) / h;
  for (OcrLine& line : out.lines) {
    line.x = float(line.x * sx);
    line.y = float(line.y * sy);
    line.width = float(line.width * sx);
    line.height = float(line.height * sy);
  }
  return out;
}

const char* other_script_languages(const char* languages) {
  return std::string_view(languages) == ocr_engine::SIMPLIFIED_LANGUAGES
             ? ocr_engine::TRADITIONAL_LANGUAGES
             : ocr_engine::SIMPLIFIED_LANGUAGES;
}

// The reading, among `first` and the others worth making, that agrees best with the picture
// (ocr_agreement.h): a page of tall lines read shrunk too, since the engine's layout pass takes the
// long strokes of large glyphs for ruling lines; and Chinese read with the other script's model
// too, at each of those sizes, so the script on the screen comes back whatever script the
// interface reads in. Another reading must agree better by CLOSER to replace the one before it.
OcrLayout best_reading(OcrLayout first, const char* languages, std::span<const uint8_t> pixels,
                       uint32_t width, uint32_t height, const layout::PreparedImage& image,
                       ocr_parallel::Path path, const ocr_parallel::Options& options) {
  constexpr double CLOSER = 0.01;
  float tallest = 0;
  for (const OcrLine& line : first.lines) tallest = std::max(tallest, line.height);
  const bool han = ocr_agreement::has_han(first.text());
  OcrLayout best = std::move(first);
  double best_agreement = ocr_agreement::agreement(best, pixels, width, height);
  auto consider = [&](std::optional<OcrLayout> other) {
    if (!other) return;
    const double a = ocr_agreement::agreement(*other, pixels, width, height);
    if (a > best_agreement + CLOSER) {
      best = std::move(*other);
      best_agreement = a;
    }
  };
  const char* other = other_script_languages(languages);
  if (han) {
    ocr_parallel::PhaseTimes ignored;
    auto read = read_page(image, other, path, options, ignored);
    consider(read.ok() ? std::optional(std::move(read).value()) : std::nullopt);
  }
  // An enlarged page is read at its own size too: a small glyph enlarged may read as a look-alike.
  if (image.factor > 1) {
    const layout::PreparedImage own =
        layout::prepare(pixels, width, height, layout::Channels::Rgba, 0);
    ocr_parallel::PhaseTimes ignored;
    for (const char* l : {languages, han ? other : nullptr}) {
      if (!l) continue;
      auto read = read_page(own, l, ocr_parallel::Path::Single, options, ignored);
      consider(read.ok() ? std::optional(std::move(read).value()) : std::nullopt);
    }
  }
  if (tallest > TALL_PAGE_LINE) {
    const double scale = READ_LINE / tallest;
    const bool han_shrunk = han || ocr_agreement::has_han(best.text());
    consider(read_shrunk(pixels, width, height, scale, languages, options));
    if (han_shrunk) consider(read_shrunk(pixels, width, height, scale, other, options));
  }
  return best;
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
  // Pass A with the fixed languages; pass B (English, whole) when A fails or finds nothing. A's
  // error is dropped when B runs; B's error counts only when A failed.
  const char* fixed = ocr_engine::fixed_languages(ocr_engine::reading_script());
  auto a = read_page(image, fixed, path, options, times);
  OcrLayout result;
  if (a.ok() && !a->is_blank() && options.first_reading_only) {
    result = std::move(a).value();
  } else if (a.ok() && !a->is_blank()) {
    started = Clock::now();
    result = best_reading(std::move(a).value(), fixed, pixels, width, height, image, path, options);
    times.merge += ms_since(started);
  } else {
    auto b = read_page(image, FALLBACK_LANGUAGES, ocr_parallel::Path::Single, options, times);
    if (!b.ok() && !a.ok()) return Err{ocr_failed(b.error())};
    if (b.ok()) result = std::move(b).value();
  }
  std::erase_if(result.lines,
                [](const OcrLine& l) { return vexil_core::utf8::trim(l.text).empty(); });
  if (path == ocr_parallel::Path::Parallel) {
    std::lock_guard lock(phases_mutex);
    phases = std::move(times);
  }
  return result;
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
    return engine_count(ocr_openmp::allowed_processors(), available_mib);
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
  Lease own(ocr_engine::fixed_languages(ocr_engine::reading_script()), -1, {});
  if (!own.get()) return Err{ocr_failed(own.error())};
  const ocr_openmp::SerialScope alone;
  auto lines = page_layout(image, own, {}, bands);
  if (!lines.ok()) return Err{ocr_failed(lines.error())};
  return std::move(lines).value();
}

unsigned warm_worker_engines() {
  return ocr_store::held(ocr_engine::SIMPLIFIED_LANGUAGES) +
         ocr_store::held(ocr_engine::TRADITIONAL_LANGUAGES);
}

PhaseTimes last_phase_times() {
  std::lock_guard lock(phases_mutex);
  return phases;
}

void set_idle_clock(IdleClock clock) { ocr_store::set_clock(std::move(clock)); }

void release_idle_engines() { ocr_store::release_idle(); }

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

}  // namespace vexil_capture
