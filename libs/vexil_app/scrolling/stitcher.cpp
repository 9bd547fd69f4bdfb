#include <algorithm>
#include <cstring>
#include <new>
#include <stdexcept>

#include "vexil_app/scrolling/fixed_parts.h"
#include "vexil_app/scrolling/overlap.h"
#include "vexil_app/scrolling/scrolling.h"

namespace vexil_app::scrolling {

namespace {

using overlap::one_overlap;
using overlap::overlaps_by_rows;

// The columns `cols` of a width × height image, into `out`.
void cut_columns_into(std::vector<uint8_t>& out, std::span<const uint8_t> image, uint32_t width,
                      uint32_t height, Columns cols) {
  const size_t row_bytes = size_t{cols.count()} * 4;
  out.resize(row_bytes * height);
  for (size_t y = 0; y < height; ++y)
    std::memcpy(out.data() + y * row_bytes, image.data() + (y * width + cols.lo) * 4, row_bytes);
}

std::vector<uint8_t> cut_columns(std::span<const uint8_t> image, uint32_t width, uint32_t height,
                                 Columns cols) {
  std::vector<uint8_t> out;
  cut_columns_into(out, image, width, height, cols);
  return out;
}

// Every pixel of the row is one colour: a gap between lines of text, or a plain ground.
bool plain_row(const uint8_t* row, uint32_t width) {
  for (uint32_t x = 1; x < width; ++x)
    if (std::memcmp(row, row + size_t{x} * 4, 3) != 0) return false;
  return true;
}

}  // namespace

std::optional<Stitcher> Stitcher::start(std::vector<uint8_t> first_frame, uint32_t width,
                                        uint32_t height, uint32_t height_cap, bool transposed) {
  auto len = bgra::byte_len(width, height);
  if (!len || first_frame.size() != *len) return std::nullopt;
  Stitcher s;
  s.max_height_ = std::max(height_cap, height);
  overlap::reserve_result(s.result_rows_, uint64_t{s.max_height_} * width * 4);
  auto sampled = sample_columns(first_frame, width, height);
  if (!sampled) return std::nullopt;
  try {
    s.result_rows_.assign(first_frame.begin(), first_frame.end());
    s.first_frame_ = first_frame;
  } catch (const std::bad_alloc&) {
    return std::nullopt;
  }
  s.last_hashes_ = row_hashes(first_frame, width, height);
  s.result_hashes_ = s.last_hashes_;
  s.last_frame_ = std::move(first_frame);
  s.last_sampled_ = std::move(*sampled);
  s.width_ = width;
  s.frame_width_ = width;
  s.cols_ = {0, width};
  s.height_ = height;
  s.total_height_ = height;
  s.transposed_ = transposed;
  s.max_overlap_pct_ = transposed ? 99 : 96;
  s.min_overlap_pct_ = transposed ? 10 : 18;
  return s;
}

PushOutcome Stitcher::push(std::span<const uint8_t> frame) {
  // A frame of another size cannot be compared.
  const auto len = bgra::byte_len(frame_width_, height_);
  if (!len || frame.size() != *len) return PushOutcome::of(PushOutcome::Kind::Unmatched);
  if (cols_.count() == frame_width_) return push_cut(frame, false);
  try {
    return push_cut(cut_columns(frame, frame_width_, height_, cols_), false);
  } catch (const std::bad_alloc&) {
    return PushOutcome::of(PushOutcome::Kind::Unmatched);
  }
}

uint32_t Stitcher::rows_standing_at_bottom(std::span<const uint8_t> frame) const {
  const auto len = bgra::byte_len(frame_width_, height_);
  if (!len || frame.size() != *len) return 0;
  std::vector<uint64_t> hashes;
  try {
    hashes = cols_.count() == frame_width_
                 ? row_hashes(frame, width_, height_)
                 : row_hashes(cut_columns(frame, frame_width_, height_, cols_), width_, height_);
  } catch (const std::bad_alloc&) {
    return 0;
  }
  if (hashes == last_hashes_) return 0;
  const uint32_t standing = same_rows_at_bottom(last_hashes_, hashes, height_);
  for (uint32_t r = height_ - standing; r < height_; ++r)
    if (!plain_row(last_frame_.data() + size_t{r} * width_ * 4, width_)) return standing;
  return 0;
}

bool Stitcher::narrow_to(Columns page) {
  try {
    std::vector<uint8_t> rows;
    overlap::reserve_result(rows, uint64_t{max_height_} * page.count() * 4);
    cut_columns_into(rows, result_rows_, width_, total_height_, page);
    std::vector<uint8_t> last = cut_columns(last_frame_, width_, height_, page);
    auto sampled = sample_columns(last, page.count(), height_);
    if (!sampled) return false;
    last_hashes_ = row_hashes(last, page.count(), height_);
    result_hashes_ = row_hashes(rows, page.count(), total_height_);
    result_rows_ = std::move(rows);
    last_frame_ = std::move(last);
    last_sampled_ = std::move(*sampled);
  } catch (const std::bad_alloc&) {
    return false;
  }
  cols_ = {cols_.lo + page.lo, cols_.lo + page.hi};
  width_ = page.count();
  return true;
}

PushOutcome Stitcher::take_as_last(std::span<const uint8_t> frame, SampledFrame sampled,
                                   std::vector<uint64_t> hashes) {
  std::copy(frame.begin(), frame.end(), last_frame_.begin());
  last_sampled_ = std::move(sampled);
  last_hashes_ = std::move(hashes);
  lost_ = false;
  return PushOutcome::of(PushOutcome::Kind::NoMotion);
}

PushOutcome Stitcher::push_cut(std::span<const uint8_t> frame, bool columns_found) {
  using Kind = PushOutcome::Kind;
  std::vector<uint64_t> hashes = row_hashes(frame, width_, height_);
  if (hashes == last_hashes_) {
    lost_ = false;
    return PushOutcome::of(Kind::Identical);
  }
  auto next = sample_columns(frame, width_, height_);
  if (!next) return PushOutcome::of(Kind::Unmatched);  // no memory for the samples
  // What both frames show alike at their top and bottom may not scroll (a toolbar, a status
  // line, the desktop under the selection): the overlap is judged on the rows between.
  const uint32_t most = height_ / 3;
  const uint32_t top = same_rows_at_top(last_hashes_, hashes, most);
  const uint32_t bottom = same_rows_at_bottom(last_hashes_, hashes, most);
  const uint32_t end = height_ - bottom;
  // A frame is joined only where the overlap is verified: every row of it repeats the last
  // frame's, or all but one short band (a caret). Where several overlaps repeat (a page of
  // repeating lines) the step the last join made decides; with none of them it, nothing is
  // guessed. A frame not joined leaves the last frame as it was, so that no row between the two
  // is ever lost: a later frame may still join it.
  const uint32_t band = std::max(height_ / 16, 1u);
  uint32_t trim = 0;
  auto found = overlaps_by_rows(last_hashes_, hashes, 0, bottom, top, &trim);
  // No whole row repeats: columns that do not scroll (a scroll bar and its moving thumb, a side
  // panel) may stand in the way. Once found they are cut from the result and every frame. They
  // are looked for before a join with a band of rows that differ: the band could be theirs.
  if (found.empty() && !columns_found) {
    const uint32_t width = width_;
    const auto page =
        scrolling_columns(last_frame_, frame, width, height_, {0, width}, top, bottom);
    if (page && page->count() < width && narrow_to(*page)) {
      try {
        return push_cut(cut_columns(frame, width, height_, *page), true);
      } catch (const std::bad_alloc&) {
        return PushOutcome::of(Kind::Unmatched);
      }
    }
  }
  if (found.empty()) found = overlaps_by_rows(last_hashes_, hashes, band, bottom, top, &trim);
  std::optional<uint32_t> first_new;
  bool repeats = false;
  if (!found.empty()) {
    first_new = one_overlap(found, end, last_rows_);
    repeats = !first_new;
  }
  // A frame that differs from the last only in a short band (a caret, a spinner) did not move.
  if (!first_new && overlap::changed_in_one_short_band(last_hashes_, hashes, band))
    return take_as_last(frame, std::move(*next), std::move(hashes));
  uint32_t page_end = end;
  bool sampled = false;
  if (!first_new && !repeats) {
    // No row repeats exactly (every pixel drawn a little differently): the sampled search
    // proposes, and every pixel of every row of the overlap must bear it out.
    const auto join = overlap::sampled_overlap(last_sampled_, *next);
    if (join &&
        overlap::overlap_holds(last_frame_, frame, width_, height_, join->trim, join->k, band) &&
        uint64_t{join->trim + join->k} * 100 < max_overlap_pct_ * height_) {
      first_new = join->trim + join->k;
      trim = join->trim;
      page_end = height_;
      sampled = true;
    }
  }
  if (!first_new || uint64_t{*first_new} * 100 < min_overlap_pct_ * page_end) {
    // Scrolled back up: the frame shows rows above the last one's, all joined already.
    if (!repeats && (one_overlap(overlaps_by_rows(hashes, last_hashes_, 0, bottom, top), end, 0) ||
                     seen_once(std::span(hashes).subspan(top, end - top)))) {
      lost_ = false;
      return PushOutcome::of(Kind::NoMotion);
    }
    lost_ = true;
    return PushOutcome::of(Kind::Unmatched);
  }
  // Where every row below the fixed band equals the last frame's at the same place, only the band
  // changed (a clock in a toolbar) and the page did not move. The new rows alone cannot tell: on
  // a sparse page a short step often brings only blank rows, like the ones they replace.
  if (trim > 0 &&
      std::equal(hashes.begin() + trim, hashes.begin() + page_end, last_hashes_.begin() + trim))
    return take_as_last(frame, std::move(*next), std::move(hashes));
  lost_ = false;
  const uint32_t moved = page_end - *first_new;
  // The result ends with the last frame's rows from appended_from_ on: what lies below its page
  // (a band fixed at the bottom) goes, and the frame's rows follow on from there.
  uint32_t cut_from = std::max(page_end, appended_from_);
  if (!sampled && cut_from == page_end) {
    // Rows of the overlap that differ close above the join (a line the last frame showed only
    // in part) are taken from the new frame: the join moves up to a row both frames show alike,
    // between lines, so that no line is drawn from two frames that differ.
    const uint32_t k = *first_new - trim;
    const uint32_t lowest = std::max({page_end - k, appended_from_, trim + moved});
    const uint8_t* last_rows = last_frame_.data();
    for (uint32_t r = page_end; r-- > lowest;) {
      if (last_hashes_[r] != hashes[r - moved]) {
        cut_from = r;
        continue;
      }
      if (plain_row(last_rows + size_t{r} * width_ * 4, width_)) break;
    }
  }
  return append_from(frame, std::move(*next), std::move(hashes), cut_from, cut_from - moved,
                     page_end);
}

bool Stitcher::seen_once(std::span<const uint64_t> rows) const {
  // Rows of one kind (a plain page) are found anywhere: they prove nothing.
  if (rows.size() < 16 ||
      std::all_of(rows.begin(), rows.end(), [&](uint64_t h) { return h == rows.front(); }))
    return false;
  const auto at =
      std::search(result_hashes_.begin(), result_hashes_.end(), rows.begin(), rows.end());
  if (at == result_hashes_.end()) return false;
  return std::search(at + 1, result_hashes_.end(), rows.begin(), rows.end()) ==
         result_hashes_.end();
}

uint32_t Stitcher::page_rows_at_cap(std::span<const uint8_t> frame, uint32_t first_row,
                                    uint32_t band_from, uint32_t room) const {
  const uint32_t band = height_ - band_from;
  const uint32_t rows = std::min(band_from - first_row, room > band ? room - band : 0);
  // Back up to a blank row between lines, within an eighth of a frame: the last line is whole.
  const uint32_t lowest = first_row + rows - std::min(rows, height_ / 8);
  for (uint32_t r = first_row + rows; r > lowest; --r)
    if (plain_row(frame.data() + size_t{r - 1} * width_ * 4, width_)) return r - first_row;
  return rows;
}

PushOutcome Stitcher::append_from(std::span<const uint8_t> frame, SampledFrame sampled,
                                  std::vector<uint64_t> hashes, uint32_t cut_from,
                                  uint32_t first_row, uint32_t band_from) {
  const uint32_t moved = cut_from - first_row;
  band_from = std::clamp(band_from, first_row, height_);
  const uint32_t cut_rows = std::min(height_ - cut_from, total_height_);
  const uint32_t base = total_height_ - cut_rows;
  const uint32_t new_rows = height_ - first_row;
  // Rows past max_height would be cut again at once: append only those that stay. At the cap
  // the band fixed at the bottom (a status line, a scroll bar, the desktop under the selection)
  // still closes the result, under the page cut after its last whole line.
  const uint32_t room = max_height_ > base ? max_height_ - base : 0;
  const bool at_cap = new_rows > room;
  const uint32_t page_kept =
      at_cap ? page_rows_at_cap(frame, first_row, band_from, room) : new_rows;
  const uint32_t band_kept = at_cap ? std::min(height_ - band_from, room) : 0;
  const uint32_t kept = page_kept + band_kept;
  const size_t row_bytes = size_t{width_} * 4;
  try {
    const uint64_t needed = (uint64_t{base} + kept) * row_bytes;
    const uint64_t at_cap = uint64_t{max_height_} * row_bytes;
    if (needed > result_byte_limit_ || needed > SIZE_MAX) throw std::bad_alloc();
    if (needed > result_rows_.capacity()) {
      // Grow geometrically, but never past what the capped result can use.
      const uint64_t grown =
          std::min<uint64_t>(std::max<uint64_t>(needed, uint64_t{result_rows_.capacity()} * 2),
                             std::min(at_cap, result_byte_limit_));
      try {
        result_rows_.reserve(static_cast<size_t>(grown));
      } catch (const std::bad_alloc&) {
        result_rows_.reserve(static_cast<size_t>(needed));
      }
    }
    result_hashes_.resize(base);
    result_rows_.resize(size_t{base} * row_bytes);
    for (auto [from_row, rows] :
         {std::pair{first_row, page_kept}, {height_ - band_kept, band_kept}}) {
      result_hashes_.insert(result_hashes_.end(), hashes.begin() + from_row,
                            hashes.begin() + from_row + rows);
      const uint8_t* from = frame.data() + size_t{from_row} * row_bytes;
      result_rows_.insert(result_rows_.end(), from, from + size_t{rows} * row_bytes);
    }
  } catch (const std::bad_alloc&) {
    // No memory for more rows: the image so far is the result.
    full_ = true;
    return PushOutcome::of(PushOutcome::Kind::Full);
  } catch (const std::length_error&) {
    full_ = true;
    return PushOutcome::of(PushOutcome::Kind::Full);
  }
  std::copy(frame.begin(), frame.end(), last_frame_.begin());
  last_sampled_ = std::move(sampled);
  last_hashes_ = std::move(hashes);
  last_rows_ = moved;
  // A frame cut short at the cap leaves no rows of its own at the result's end.
  appended_from_ = at_cap ? height_ : first_row;
  total_height_ = base + kept;
  if (uint64_t{base} + new_rows < max_height_) return PushOutcome::appended(moved);
  full_ = true;
  return PushOutcome::of(PushOutcome::Kind::Full);
}

}  // namespace vexil_app::scrolling
