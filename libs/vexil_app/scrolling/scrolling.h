// The frame stitcher of scrolling captures: joins the frames of a page that scrolls into one long
// image. Each new frame is compared with the previous one; the stitcher finds how many of the new
// frame's top rows repeat what was already seen and appends only the rows below them. What does
// not scroll is set aside (fixed_parts.h): bands at the top and the bottom are kept out of the
// comparison, a band at the bottom is carried along at the end of the result (so it shows once,
// at its own edge), and columns at either side that do not scroll (a scroll bar) are cut from the
// result. A join is placed where both frames agree. A join is only ever made at a verified
// overlap: one that
// repeats the last frame row for row (every pixel of every row, compared by row hashes), or all
// but one short band of rows (a caret); among several such (a page of repeating lines) only the
// step the last join made is taken. Where no row repeats exactly (every pixel drawn a little
// differently) a sampled comparison proposes an overlap and every pixel of it must bear it out.
// A frame that cannot be joined changes nothing, so a later frame can still join the last one:
// no row seen is ever left out in silence. It always stitches downwards: a sideways capture
// transposes every frame first and the result back at the end. It also makes the small preview
// images the scrolling-capture window shows while a capture runs.
//
// Pixels are BGRA, 4 bytes a pixel, rows packed end to end. Only blue, green and red are compared:
// the difference of two pixels is |ΔB| + |ΔG| + |ΔR| over 3 samples.
#pragma once

#include <cstdint>
#include <limits>
#include <mutex>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "vexil_app/bgra.h"
#include "vexil_app/scrolling/fixed_parts.h"

namespace vexil_app::scrolling {

// What `Stitcher::push` did with a frame.
struct PushOutcome {
  enum class Kind : uint8_t {
    Appended,   // `rows` new rows were appended
    Identical,  // the frame matches the last one; nothing changed
    NoMotion,   // the page did not move on: only a short band or a fixed band changed (the frame
                // became the last frame), or it was scrolled back to rows already joined (the
                // last frame stays: it shows the furthest the page was seen)
    Unmatched,  // no verified overlap (none, several, too small), or an unusable frame; nothing
                // changed
    Full,       // rows were appended and the result reached its length cap (or no memory is left)
  };
  Kind kind = Kind::Unmatched;
  uint32_t rows = 0;

  static PushOutcome appended(uint32_t rows) { return {Kind::Appended, rows}; }
  static PushOutcome of(Kind kind) { return {kind, 0}; }
  bool operator==(const PushOutcome&) const = default;
};
// "Appended", "Identical", "NoMotion", "Unmatched" or "Full".
std::string_view outcome_name(PushOutcome::Kind kind);

// The value of `row_difference` when no pixel could be compared.
inline constexpr double kNoSamples = std::numeric_limits<double>::max();
// A mean difference at or above this means the rows differ.
inline constexpr double kMatchLimit = 6.0;

// What the overlap search compares of a frame: the pixels of every 8th column (0, 8, 16, ...) of
// each row with the alpha byte cleared, packed, so that a search reads an eighth of the frame.
struct SampledFrame {
  std::vector<uint8_t> pixels;
  uint32_t columns = 0;
  uint32_t rows = 0;
};
class Stitcher {
 public:
  // A stitcher made from the first frame of a capture (already transposed when `transposed`);
  // the result may grow to max(height_cap, height) rows. None when the frame does not hold
  // width × height pixels or its copy cannot be allocated.
  static std::optional<Stitcher> start(std::vector<uint8_t> first_frame, uint32_t width,
                                       uint32_t height, uint32_t height_cap, bool transposed);

  // Compares the frame (frame_width × height pixels, stitching orientation) with the last one
  // and appends its new rows. A frame of another byte size is Unmatched and read no further.
  PushOutcome push(std::span<const uint8_t> frame);
  // How many of the frame's bottom rows stand where the last frame showed them while rows above
  // them changed, when they hold more than a plain ground: a band fixed at the bottom, or a
  // window caught halfway through drawing the page. 0 for a frame of another size or one that
  // equals the last.
  uint32_t rows_standing_at_bottom(std::span<const uint8_t> frame) const;

  const std::vector<uint8_t>& result_rows() const { return result_rows_; }
  std::vector<uint8_t> take_result_rows() { return std::move(result_rows_); }
  // The last frame, cut to the columns that scroll.
  const std::vector<uint8_t>& last_frame() const { return last_frame_; }
  // The first frame whole (frame_width × height): what stood beside the page's first screen.
  const std::vector<uint8_t>& first_frame() const { return first_frame_; }
  // The result's width: the columns of the frames that scroll.
  uint32_t width() const { return width_; }
  uint32_t frame_width() const { return frame_width_; }
  // Where in the frames the result's columns lie.
  Columns columns() const { return cols_; }
  uint32_t height() const { return height_; }
  uint32_t max_height() const { return max_height_; }
  uint32_t total_height() const { return total_height_; }
  bool full() const { return full_; }
  // The last frame pushed showed the page moved but could not be joined: the result ends where
  // the page was lost. A later frame that joins (or shows the last one again) clears it.
  bool lost() const { return lost_; }
  bool transposed() const { return transposed_; }
  uint64_t max_overlap_pct() const { return max_overlap_pct_; }
  uint64_t min_overlap_pct() const { return min_overlap_pct_; }

  // Appending rows fails (as memory that cannot be had) once the result would pass this many
  // bytes. Lowered by tests to reach that path without exhausting memory.
  void set_result_byte_limit(uint64_t bytes) { result_byte_limit_ = bytes; }

 private:
  Stitcher() = default;
  // Drops the last frame's rows from `cut_from` on from the end of the result, then appends the
  // frame's rows from `first_row` to its end; where that passes max_height_, the page rows up to
  // a whole line and the rows from `band_from` on (fixed at the bottom) that fit.
  PushOutcome append_from(std::span<const uint8_t> frame, SampledFrame sampled,
                          std::vector<uint64_t> hashes, uint32_t cut_from, uint32_t first_row,
                          uint32_t band_from);
  // How many of the frame's page rows from `first_row` fit in `room` rows beside its bottom
  // band, ending on a blank row between lines where one lies close above the cut.
  uint32_t page_rows_at_cap(std::span<const uint8_t> frame, uint32_t first_row, uint32_t band_from,
                            uint32_t room) const;
  // Compares a frame already cut to cols_.
  PushOutcome push_cut(std::span<const uint8_t> frame, bool columns_found);
  // The rows (hashes) appear in the result, once: a frame scrolled back to what was joined.
  bool seen_once(std::span<const uint64_t> rows) const;
  // Keeps only the columns `page` (within cols_) of the result and the last frame.
  bool narrow_to(Columns page);
  // The last frame takes the frame's place without anything appended.
  PushOutcome take_as_last(std::span<const uint8_t> frame, SampledFrame sampled,
                           std::vector<uint64_t> hashes);

  std::vector<uint8_t> result_rows_;
  std::vector<uint8_t> last_frame_;
  std::vector<uint8_t> first_frame_;
  SampledFrame last_sampled_;
  std::vector<uint64_t> last_hashes_;    // row_hashes of last_frame_
  std::vector<uint64_t> result_hashes_;  // row_hashes of result_rows_
  uint32_t last_rows_ = 0;               // rows the last accepted frame added
  // The result ends with the last frame's rows from this one on, as they were appended: a band
  // found fixed at the bottom later is dropped from there before the next rows are appended.
  uint32_t appended_from_ = 0;
  Columns cols_;
  uint32_t frame_width_ = 0;
  uint64_t max_overlap_pct_ = 96;
  uint64_t min_overlap_pct_ = 18;
  uint32_t width_ = 0;
  uint32_t height_ = 0;
  uint32_t max_height_ = 0;
  uint32_t total_height_ = 0;
  bool full_ = false;
  bool lost_ = false;
  bool transposed_ = false;
  uint64_t result_byte_limit_ = bgra::kMaxCanvasBytes;
};

// None when the frame does not hold width × height pixels.
std::optional<SampledFrame> sample_columns(std::span<const uint8_t> frame, uint32_t width,
                                           uint32_t height);

// A hash of `n` BGRA pixels from `p` over blue, green and red (alpha ignored): a row, or a strip of
// one.
uint64_t pixels_hash(const uint8_t* p, uint64_t n);
// One hash per row of a width × height frame over blue, green and red (alpha ignored); empty when
// the frame does not hold width × height pixels.
std::vector<uint64_t> row_hashes(std::span<const uint8_t> frame, uint32_t width, uint32_t height);

// The first row of `next` that shows content not yet seen, where the overlap repeats the bottom of
// `last` row for row (hashes of row_hashes, one frame size); the same fixed bands at the top are
// tried as find_overlap tries. Where several overlaps repeat exactly (a page of repeating rows),
// only the one that adds `expected_rows` new rows is taken (0: none expected); without it none.
// An overlap lying wholly in a run of one repeated row (a plain background) agrees at every shift
// and is never taken. None when no overlap repeats exactly.
std::optional<uint32_t> find_exact_overlap(std::span<const uint64_t> last,
                                           std::span<const uint64_t> next, uint32_t expected_rows);

// The first row of `next` that shows content not yet seen at the bottom of `last` (both width ×
// height), including the fixed band at the top that the search trimmed; none when no overlap is
// found, the overlap shows only plain rows (they match at any shift), `width` is 0, `height` is
// below 16 or a buffer is too short.
std::optional<uint32_t> find_overlap(std::span<const uint8_t> last, std::span<const uint8_t> next,
                                     uint32_t width, uint32_t height);
// The same on sampled frames of one size.
std::optional<uint32_t> find_overlap(const SampledFrame& last, const SampledFrame& next);

// The mean difference, over up to 24 rows sampled in [start, end) and every 8th column, between
// the last `k` rows of `last` and the rows of `next` below `trim`; kNoSamples when no pixel was
// compared (or a buffer does not hold width × height pixels). The rule, one pixel at a time.
double row_difference(std::span<const uint8_t> last, std::span<const uint8_t> next, uint32_t width,
                      uint32_t height, uint32_t trim, uint32_t k, uint32_t start, uint32_t end);
// The same on sampled frames of one size, four pixels at a time with SSE2: the same numbers.
double row_difference(const SampledFrame& last, const SampledFrame& next, uint32_t trim, uint32_t k,
                      uint32_t start, uint32_t end);

// The height × width image whose pixel at row x, column y is the input's pixel at row y, column x.
// Output pixels the input buffer holds no data for stay zero.
std::vector<uint8_t> transpose_bgra(std::span<const uint8_t> pixels, uint32_t width,
                                    uint32_t height);

// A preview image of a capture in progress.
struct Thumbnail {
  std::vector<uint8_t> pixels;
  uint32_t width = 0;
  uint32_t height = 0;
  uint64_t generation = 0;
};

// `w` × `h` pixels shrunk (never enlarged) to fit `max_w` × `max_h` by nearest-neighbour sampling;
// empty when `w` or `h` is 0.
Thumbnail preview_thumbnail(std::span<const uint8_t> pixels, uint32_t w, uint32_t h, uint32_t max_w,
                            uint32_t max_h, uint64_t generation);

// The preview slot shared with the user interface: read and written under `mu`; the generation
// grows by one with every publication.
struct ScrollPreview {
  std::mutex mu;
  std::optional<Thumbnail> thumbnail;
  // The last frame of a run under way could not be joined: the user scrolled past what the
  // capture holds (Stitcher::lost). Cleared once a frame joins again.
  bool lost = false;
};

// Replaces the slot's thumbnail with one of the stitched image: 200 pixels wide for a vertical
// capture, within 400 × 160 for a sideways one. Nothing without a slot.
void publish_preview(const Stitcher& stitcher, ScrollPreview* slot);

}  // namespace vexil_app::scrolling
