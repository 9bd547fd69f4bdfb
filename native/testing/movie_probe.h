// Reads a movie back for tests and benchmarks: its video stream's facts, every packet's time and
// key flag, a clean decode of all frames, and the luma plane of one frame.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vexil_native::testing {

struct MovieInfo {
  std::string codec;                               // "hevc"
  std::string profile;                             // "Main", "Main 10", ...
  std::string codec_tag;                           // the sample entry, "hvc1"
  std::string pixel_format;                        // "yuv420p", ...
  std::string primaries, transfer, matrix, range;  // "bt709", "tv"
  int width = 0;
  int height = 0;
  bool has_b_frames = false;
  std::vector<double> pts_ms;  // per packet, in file order
  std::vector<bool> key;       // per packet
  int decoded_frames = 0;
  int decode_errors = 0;
  std::string encoder_settings;  // the encoder's settings text carried in the stream, if any
};

// Nothing when the file cannot be opened or holds no video stream.
std::optional<MovieInfo> probe_movie(const std::string& path);

// The luma plane of frame `index`, in 8-bit steps (10-bit samples shifted down), row by row.
struct Luma {
  int width = 0;
  int height = 0;
  std::vector<int> y;
  int at(int x, int yy) const {
    return y[static_cast<size_t>(yy) * static_cast<size_t>(width) + static_cast<size_t>(x)];
  }
};
std::optional<Luma> decode_luma(const std::string& path, int index);

}  // namespace vexil_native::testing
