// The engine-independent steps of text and QR recognition: preparing the image (opaque, a
// 16-pixel margin in the colour of its edge, small images enlarged by a whole factor), mapping the
// engine's boxes back to the input image, grouping text into lines and laying out QR payloads.
// Engines report boxes normalised to the prepared image with the origin at its bottom left.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "vexil_capture/ocr.h"

namespace vexil_capture::ocr_layout {

inline constexpr uint32_t MARGIN = 16;
inline constexpr uint32_t MIN_SIDE = 320;

// The byte order of a prepared image's pixels: the input's (ZXing reads it) or the one Tesseract
// reads, made in the same pass so a large page is not copied twice.
enum class Channels { Bgra, Rgba };

// The prepared image and what mapping its boxes back needs.
struct PreparedImage {
  std::vector<uint8_t> pixels;  // opaque, width × height, in the order of `channels`
  Channels channels = Channels::Bgra;
  uint32_t width = 0;         // PW
  uint32_t height = 0;        // PH
  uint32_t input_width = 0;   // W
  uint32_t input_height = 0;  // H
  uint32_t factor = 1;        // f
};

// A box normalised to the prepared image, origin at the bottom left.
struct NormBox {
  double x = 0, y = 0, w = 0, h = 0;
};

// A rectangle in pixels of the input image.
struct PixelRect {
  double left = 0, top = 0, width = 1, height = 1;
};

struct Observation {
  std::string text;
  NormBox box;
};

// True when a side is below 2 or the buffer holds fewer than width × height × 4 bytes.
bool too_small(std::span<const uint8_t> pixels, uint32_t width, uint32_t height);

// The colour most of the image's outermost pixels have (its background, as a rule), in the
// input's byte order with alpha 255. The buffer must not be too_small.
std::array<uint8_t, 4> edge_colour(std::span<const uint8_t> pixels, uint32_t width,
                                   uint32_t height);

// The image scaled by `scale` (below 1), each pixel the mean of those it covers; its size in
// out_width × out_height, each at least 2.
std::vector<uint8_t> shrink(std::span<const uint8_t> pixels, uint32_t width, uint32_t height,
                            double scale, uint32_t& out_width, uint32_t& out_height);

// Copies the first width × height × 4 bytes with alpha 255, pads them by MARGIN on every side in
// the edge colour and enlarges the result ⌈min_side / m⌉ times when its larger side m is below
// min_side; with Channels::Rgba the blue and red bytes change places. The buffer must not be
// too_small.
PreparedImage prepare(std::span<const uint8_t> pixels, uint32_t width, uint32_t height,
                      Channels channels = Channels::Bgra, uint32_t min_side = MIN_SIDE);

// A box of the prepared image in pixels of the input image, clamped onto it.
PixelRect map_box(const PreparedImage& image, const NormBox& box);

// A box of the prepared image from pixel edges (origin top left, right and bottom exclusive).
NormBox norm_box(const PreparedImage& image, double left, double top, double right, double bottom);

// Text observations grouped into lines top to bottom, each line's words left to right.
OcrLayout text_lines(const PreparedImage& image, std::vector<Observation> observations);

// QR payloads laid out as lines of at most n characters from each code's position downwards.
OcrLayout qr_lines(const PreparedImage& image, std::vector<Observation> observations);

}  // namespace vexil_capture::ocr_layout
