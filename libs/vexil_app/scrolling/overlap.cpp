#include "vexil_app/scrolling/overlap.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <stdexcept>

#include "vexil_app/scrolling/scrolling.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <sys/mman.h>

namespace vexil_app::scrolling {

namespace {

// The fixed bands tried at the top of a new frame, in percent of its height.
constexpr uint32_t kTrimPercents[] = {0, 10, 18, 28, 36};
constexpr uint32_t kMinRows = 16;
constexpr uint32_t kSampleRows = 24;
// How far a larger overlap may be worse than the best one and still be preferred.
constexpr double kLargerOverlapSlack = 1.25;

inline uint32_t pixel_difference(const uint8_t* a, const uint8_t* b) {
  return uint32_t(std::abs(int(a[0]) - int(b[0]))) + uint32_t(std::abs(int(a[1]) - int(b[1]))) +
         uint32_t(std::abs(int(a[2]) - int(b[2])));
}

// A sum of pixel differences and the number of colour samples in it.
struct Samples {
  uint64_t sum = 0;
  uint64_t count = 0;
  void add(const uint8_t* a, const uint8_t* b) {
    sum += pixel_difference(a, b);
    count += 3;
  }
  double mean_or(double none) const { return count ? double(sum) / double(count) : none; }
};

size_t offset(uint64_t row, uint64_t col, uint32_t width) { return (row * width + col) * 4; }

// Adds the differences of two rows at columns 0, step, 2 × step, ... below `width`.
void add_row_plain(Samples& s, const uint8_t* a, const uint8_t* b, uint32_t width, uint32_t step) {
  for (uint64_t x = 0; x < width; x += step) s.add(a + x * 4, b + x * 4);
}

// Adds the differences of two packed rows of `n` sampled pixels whose alpha bytes are zero.
void add_packed_row(Samples& s, const uint8_t* a, const uint8_t* b, uint32_t n) {
  uint64_t i = 0;
#if defined(__SSE2__)
  // One sum of absolute differences over four pixels is |ΔB| + |ΔG| + |ΔR| of each, exactly,
  // because the alpha bytes are zero.
  __m128i acc = _mm_setzero_si128();
  for (; i + 4 <= n; i += 4) {
    const __m128i pa = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + i * 4));
    const __m128i pb = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + i * 4));
    acc = _mm_add_epi64(acc, _mm_sad_epu8(pa, pb));
  }
  s.sum +=
      uint64_t(_mm_cvtsi128_si64(acc)) + uint64_t(_mm_cvtsi128_si64(_mm_unpackhi_epi64(acc, acc)));
  s.count += i * 3;
#endif
  for (; i < n; ++i) s.add(a + i * 4, b + i * 4);
}

// The rows row_difference compares: for up to 24 sample rows r in [start, end) with r < k and
// trim + r below the height, the last frame's row height - k + r against the new one's trim + r.
template <class AddRow>
double sampled_rows_mean(uint32_t height, uint32_t trim, uint32_t k, uint32_t start, uint32_t end,
                         AddRow add_row) {
  const uint64_t span = end > start ? end - start : 0;
  const uint64_t step = std::max<uint64_t>(span, 1);
  Samples s;
  for (uint64_t i = 0; i < kSampleRows; ++i) {
    const uint64_t r = start + step * i / kSampleRows;
    if (r >= k || trim + r >= height) continue;
    const uint64_t last_row = uint64_t{height} + r - k;
    if (last_row >= height) continue;  // only when k > height
    add_row(s, last_row, trim + r);
  }
  return s.mean_or(kNoSamples);
}

// The end of the run of plain rows of `frame` from `first`: rows whose sampled pixels all lie
// within a few levels of the first row's first pixel (a background without anything on it).
uint32_t plain_run_end(const SampledFrame& frame, uint32_t first) {
  constexpr uint32_t kPlainTolerance = 6;
  if (frame.columns == 0 || first >= frame.rows) return first;
  const uint8_t* ground = frame.pixels.data() + offset(first, 0, frame.columns);
  uint32_t row = first;
  for (; row < frame.rows; ++row) {
    const uint8_t* p = frame.pixels.data() + offset(row, 0, frame.columns);
    for (uint32_t x = 0; x < frame.columns; ++x, p += 4)
      if (pixel_difference(p, ground) > kPlainTolerance) return row;
  }
  return row;
}

// Every row of a candidate overlap, not a sample of them: a caret or a line drawn between the
// sampled rows is enough to tell two screens apart. Each row must agree within a few times the
// match limit (rows of text rendered a little differently), and all of them within the limit.
bool every_row_agrees(const SampledFrame& last, const SampledFrame& next, uint32_t trim,
                      uint32_t k) {
  constexpr double kRowLimit = 4 * kMatchLimit;
  const uint32_t height = last.rows, n = last.columns;
  if (k == 0 || k > height || uint64_t{trim} + k > height) return false;
  Samples all;
  for (uint64_t r = 0; r < k; ++r) {
    Samples row;
    add_packed_row(row, last.pixels.data() + offset(height - k + r, 0, n),
                   next.pixels.data() + offset(trim + r, 0, n), n);
    if (row.mean_or(0) >= kRowLimit) return false;
    all.sum += row.sum;
    all.count += row.count;
  }
  return all.mean_or(0) < kMatchLimit;
}

}  // namespace

namespace overlap {

// The rows that differ between two frames of one size (by their hashes) all lie in one band of
// at most `most` rows: a caret blinking, a spinner turning, not the page moving.
bool changed_in_one_short_band(std::span<const uint64_t> last, std::span<const uint64_t> next,
                               uint32_t most) {
  if (last.size() != next.size()) return false;
  size_t first = 0;
  while (first < last.size() && last[first] == next[first]) ++first;
  if (first == last.size()) return true;
  size_t end = last.size();
  while (end > first && last[end - 1] == next[end - 1]) --end;
  return end - first <= most;
}

// Address space for the longest result, so that appending never moves the rows; pages are only
// committed as rows arrive. Without it the result grows as it goes.
void reserve_result(std::vector<uint8_t>& rows, uint64_t bytes) {
  if (bytes > SIZE_MAX) return;
  try {
    rows.reserve(static_cast<size_t>(bytes));
  } catch (const std::bad_alloc&) {
    return;
  } catch (const std::length_error&) {
    return;
  }
  // Appended rows are fresh pages: with huge pages a row band costs one fault per 2 MiB, not one
  // per 4 KiB.
  constexpr uintptr_t kHuge = uintptr_t{2} << 20;
  const auto begin = (reinterpret_cast<uintptr_t>(rows.data()) + kHuge - 1) & ~(kHuge - 1);
  const auto end = (reinterpret_cast<uintptr_t>(rows.data()) + rows.capacity()) & ~(kHuge - 1);
  if (end > begin) madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
}

}  // namespace overlap

uint64_t pixels_hash(const uint8_t* p, uint64_t n) {
  uint64_t h = 1469598103934665603ull;
  for (uint64_t x = 0; x < n; ++x, p += 4) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    h = (h ^ (v & 0x00ffffffu)) * 1099511628211ull;
    h ^= h >> 29;
  }
  return h;
}

std::vector<uint64_t> row_hashes(std::span<const uint8_t> frame, uint32_t width, uint32_t height) {
  std::vector<uint64_t> out;
  if (!bgra::holds(frame.size(), width, height)) return out;
  out.resize(height);
  for (uint64_t y = 0; y < height; ++y)
    out[y] = pixels_hash(frame.data() + offset(y, 0, width), width);
  return out;
}

namespace {

// The rows of one candidate overlap that differ: none, or how many and where they lie.
struct Mismatch {
  uint32_t count = 0;
  uint32_t first = 0, last = 0;
};
Mismatch overlap_mismatch(std::span<const uint64_t> last, std::span<const uint64_t> next,
                          uint32_t trim, uint32_t k, uint32_t most) {
  Mismatch m;
  const size_t from = last.size() - k;
  for (uint32_t r = 0; r < k; ++r) {
    if (last[from + r] == next[trim + r]) continue;
    if (m.count == 0) m.first = r;
    m.last = r;
    if (++m.count > most) return m;
  }
  return m;
}

// The fixed bands tried at the top of a frame: `top` rows (what two frames show alike at their
// top), then the percentages of the height above it.
std::vector<uint32_t> top_trims(uint32_t height, uint32_t top) {
  std::vector<uint32_t> trims{top};
  for (uint32_t percent : kTrimPercents) {
    const auto trim =
        static_cast<uint32_t>(std::min<uint64_t>(height / 3, uint64_t{percent} * height / 100));
    if (trim > trims.back()) trims.push_back(trim);
  }
  return trims;
}

}  // namespace

namespace overlap {

// Every overlap of one trim (as first new rows) whose rows repeat the last frame's exactly, or,
// with `band` > 0, all but one band of at most `band` rows (a caret that blinked while the page
// moved). Only the rows above the fixed band of `bottom` rows at the bottom are compared. The
// first trim that gives any; an overlap inside one run of a repeated row is none.
std::vector<uint32_t> overlaps_by_rows(std::span<const uint64_t> last,
                                       std::span<const uint64_t> next, uint32_t band,
                                       uint32_t bottom, uint32_t top, uint32_t* trim_used) {
  std::vector<uint32_t> found;
  const auto height = static_cast<uint32_t>(last.size());
  if (height < kMinRows || next.size() != last.size() || bottom >= height) return found;
  const uint32_t end = height - bottom;
  const auto bottom_rows = last.first(end);
  for (uint32_t trim : top_trims(height, top)) {
    if (trim >= end) break;
    const uint32_t avail = end - trim;
    if (avail < kMinRows) continue;
    const uint32_t lo = std::max<uint32_t>(avail / 20, 1);
    // However short a step (the last one at the end of a page), rows that repeat prove it.
    const uint32_t hi = avail - 1;
    // An overlap of one row repeated (a plain background) agrees at every shift: it shows no
    // motion at all, so only overlaps reaching past that run count.
    uint32_t run_end = trim;
    while (run_end < end && next[run_end] == next[trim]) ++run_end;
    for (uint32_t k = std::max(lo, run_end - trim + 1); k <= hi; ++k) {
      const Mismatch m = overlap_mismatch(bottom_rows, next, trim, k, band);
      if (m.count == 0) {
        found.push_back(trim + k);
        continue;
      }
      if (band == 0 || m.count > band || m.last - m.first >= band) continue;
      // The rows that agree must show the page, not only its ground: rows outside the band
      // that differ from the trim's row, at least twice as many as the band holds.
      uint32_t content = 0;
      for (uint32_t r = 0; r < k; ++r)
        if ((r < m.first || r > m.last) && next[trim + r] != next[trim]) ++content;
      if (content >= 2 * (m.last - m.first + 1)) found.push_back(trim + k);
    }
    if (!found.empty()) {
      if (trim_used != nullptr) *trim_used = trim;
      return found;
    }
  }
  return found;
}

// One overlap among `found`: the only one, or the one that adds `expected_rows` (the page's
// rows end at `end`).
std::optional<uint32_t> one_overlap(const std::vector<uint32_t>& found, uint32_t end,
                                    uint32_t expected_rows) {
  if (found.size() == 1) return found.front();
  for (uint32_t first_new : found)
    if (expected_rows > 0 && end - first_new == expected_rows) return first_new;
  return std::nullopt;
}

// Every row of the candidate overlap over every column: no pixel off by more than a little
// (text drawn again with other rounding), but for one band of at most `band` rows. Lines that
// differ in a digit differ here, however few their columns.
bool overlap_holds(std::span<const uint8_t> last, std::span<const uint8_t> next, uint32_t width,
                   uint32_t height, uint32_t trim, uint32_t k, uint32_t band) {
  constexpr uint32_t kPixelTolerance = 24;
  if (k == 0 || k > height || uint64_t{trim} + k > height) return false;
  std::optional<uint32_t> bad_first, bad_last;
  uint32_t bad = 0;
  for (uint32_t r = 0; r < k; ++r) {
    const uint8_t* a = last.data() + offset(height - k + r, 0, width);
    const uint8_t* b = next.data() + offset(trim + r, 0, width);
    bool row_ok = true;
    for (uint64_t x = 0; x < width && row_ok; ++x)
      row_ok = pixel_difference(a + x * 4, b + x * 4) <= kPixelTolerance;
    if (row_ok) continue;
    if (!bad_first) bad_first = r;
    bad_last = r;
    if (++bad > band || *bad_last - *bad_first >= band) return false;
  }
  return true;
}

}  // namespace overlap

std::optional<uint32_t> find_exact_overlap(std::span<const uint64_t> last,
                                           std::span<const uint64_t> next, uint32_t expected_rows) {
  return overlap::one_overlap(overlap::overlaps_by_rows(last, next, 0),
                              static_cast<uint32_t>(last.size()), expected_rows);
}

std::optional<SampledFrame> sample_columns(std::span<const uint8_t> frame, uint32_t width,
                                           uint32_t height) {
  if (!bgra::holds(frame.size(), width, height)) return std::nullopt;
  SampledFrame out;
  out.columns = (width + 7) / 8;
  out.rows = height;
  try {
    out.pixels.resize(size_t{out.columns} * height * 4);
  } catch (const std::bad_alloc&) {
    return std::nullopt;
  }
  uint8_t* to = out.pixels.data();
  for (uint64_t y = 0; y < height; ++y) {
    const uint8_t* row = frame.data() + offset(y, 0, width);
    for (uint64_t x = 0; x < width; x += 8, to += 4) {
      std::memcpy(to, row + x * 4, 3);
      to[3] = 0;
    }
  }
  return out;
}

double row_difference(std::span<const uint8_t> last, std::span<const uint8_t> next, uint32_t width,
                      uint32_t height, uint32_t trim, uint32_t k, uint32_t start, uint32_t end) {
  if (!bgra::holds(last.size(), width, height) || !bgra::holds(next.size(), width, height))
    return kNoSamples;
  return sampled_rows_mean(height, trim, k, start, end, [&](Samples& s, uint64_t a, uint64_t b) {
    add_row_plain(s, last.data() + offset(a, 0, width), next.data() + offset(b, 0, width), width,
                  8);
  });
}

double row_difference(const SampledFrame& last, const SampledFrame& next, uint32_t trim, uint32_t k,
                      uint32_t start, uint32_t end) {
  const uint32_t n = last.columns;
  if (next.columns != n || next.rows != last.rows) return kNoSamples;
  return sampled_rows_mean(last.rows, trim, k, start, end, [&](Samples& s, uint64_t a, uint64_t b) {
    add_packed_row(s, last.pixels.data() + offset(a, 0, n), next.pixels.data() + offset(b, 0, n),
                   n);
  });
}

std::string_view outcome_name(PushOutcome::Kind kind) {
  switch (kind) {
    case PushOutcome::Kind::Appended:
      return "Appended";
    case PushOutcome::Kind::Identical:
      return "Identical";
    case PushOutcome::Kind::NoMotion:
      return "NoMotion";
    case PushOutcome::Kind::Unmatched:
      return "Unmatched";
    case PushOutcome::Kind::Full:
      return "Full";
  }
  return "";
}

std::optional<uint32_t> find_overlap(std::span<const uint8_t> last, std::span<const uint8_t> next,
                                     uint32_t width, uint32_t height) {
  if (width == 0 || height < kMinRows) return std::nullopt;
  auto a = sample_columns(last, width, height);
  auto b = a ? sample_columns(next, width, height) : std::nullopt;
  if (!b) return std::nullopt;
  return find_overlap(*a, *b);
}

namespace overlap {

std::optional<Join> sampled_overlap(const SampledFrame& last, const SampledFrame& next) {
  const uint32_t height = last.rows;
  if (last.columns == 0 || height < kMinRows || next.columns != last.columns || next.rows != height)
    return std::nullopt;
  for (uint32_t percent : kTrimPercents) {
    const auto trim =
        static_cast<uint32_t>(std::min<uint64_t>(height / 3, uint64_t{percent} * height / 100));
    const uint32_t avail = height - trim;
    if (avail < kMinRows) continue;
    const uint32_t lo = std::max<uint32_t>(avail / 20, 1);
    const auto hi = static_cast<uint32_t>(uint64_t{avail} * 98 / 100);
    if (hi < lo) continue;
    const auto band = static_cast<uint32_t>(uint64_t{avail} * 10 / 25);
    const auto band2 = static_cast<uint32_t>(uint64_t{avail} * 20 / 25);
    auto upper = [&](uint32_t k) { return row_difference(last, next, trim, k, 0, band); };
    auto lower = [&](uint32_t k) { return row_difference(last, next, trim, k, band, band2); };

    // Coarse search every 4 rows, then every row around the best; a later k wins a tie.
    uint32_t best = lo;
    double best_d = kNoSamples;
    bool any = false;
    auto consider = [&](uint32_t k) {
      double d = upper(k);
      if (!any || d <= best_d) {
        best = k;
        best_d = d;
        any = true;
      }
    };
    for (uint64_t k = lo; k <= hi; k += 4) consider(static_cast<uint32_t>(k));
    const uint32_t fine_lo = std::max(lo, best >= 4 ? best - 4 : 0);
    const uint32_t fine_hi = static_cast<uint32_t>(std::min<uint64_t>(hi, uint64_t{best} + 4));
    for (uint32_t k = fine_lo; k <= fine_hi; ++k) consider(k);

    if (best_d >= kMatchLimit) continue;
    // Plain rows look the same at every shift: an overlap inside such a run proves nothing.
    if (trim + best <= plain_run_end(next, trim)) continue;
    const double v = lower(best);
    if (!(v == kNoSamples || v < kMatchLimit)) continue;
    if (!every_row_agrees(last, next, trim, best)) continue;

    // A page of repeating rows matches at several overlaps; the largest one appends the least.
    const double limit = std::min(best_d + kLargerOverlapSlack, kMatchLimit);
    for (uint32_t k = hi; k > best; --k) {
      const double d = upper(k);
      if (d > limit || d >= kMatchLimit) continue;
      const double below = lower(k);
      if (!(below < kMatchLimit || below == kNoSamples)) continue;
      if (every_row_agrees(last, next, trim, k)) return Join{trim, k};
    }
    return Join{trim, best};
  }
  return std::nullopt;
}

}  // namespace overlap

std::optional<uint32_t> find_overlap(const SampledFrame& last, const SampledFrame& next) {
  const auto join = overlap::sampled_overlap(last, next);
  if (!join) return std::nullopt;
  return join->trim + join->k;
}

}  // namespace vexil_app::scrolling
