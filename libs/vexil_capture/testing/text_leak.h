// How much of a secret text a recognition result gives away, for tests of redaction: the
// letters and digits of both compared case folded, and the longest run of the secret's found in
// what was read (two may match by chance in what the engine makes of the blocks).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace vexil_capture::testing {

// The letters and digits of `text`, lower case.
std::string letters_and_digits(std::string_view text);

// The longest run of `read`'s letters and digits found in `secret`'s.
size_t longest_run_read(std::string_view read, std::string_view secret);

// A rectangle of pixels, ends inclusive.
struct PixelSpan {
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

// The box of every pixel of a BGRA picture whose luminance lies more than `tolerance` from
// `ground`'s: the ink of the text drawn on a plain ground. Nothing on a plain picture.
std::optional<PixelSpan> ink_box(std::span<const uint8_t> bgra, uint32_t width, uint32_t height,
                                 int ground, int tolerance = 24);

// The widest run of columns of `box` in which every pixel of the box's rows lies within
// `tolerance` of the luminance `ground`: the plain ground a hidden line still shows between its
// words (0 when every column carries something else).
int widest_ground_run(std::span<const uint8_t> bgra, uint32_t width, uint32_t height,
                      const PixelSpan& box, int ground, int tolerance = 6);

}  // namespace vexil_capture::testing
