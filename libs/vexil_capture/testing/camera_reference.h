// The camera conversion in its plain two-step form (frame to RGB, 3 bytes a pixel,
// then RGB to BGRA): the yardstick of the fast decoders in tests and benchmarks.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "vexil_capture/v4l2/decode.h"

namespace vexil_capture::testing {

// YUYV, NV12, greyscale, RGB or BGR to RGB; none when the data does not fit the format's rule.
std::optional<std::vector<uint8_t>> reference_rgb(v4l2::FrameFormat format, uint32_t width,
                                                  uint32_t height, std::span<const uint8_t> data);
// A width × height BGRA buffer of 255s, pixel i taking RGB pixel i while both have one.
std::vector<uint8_t> reference_bgra(const std::vector<uint8_t>& rgb, uint32_t width,
                                    uint32_t height);

}  // namespace vexil_capture::testing
