// Decoders for tests: read back the files the encoders write (PNG, WebP, JPEG with its tables,
// GIF with its frames and extensions) as BGRA pixels.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace vexil_app::testing {

struct DecodedImage {
  std::vector<uint8_t> bgra;
  uint32_t width = 0;
  uint32_t height = 0;
};

std::vector<uint8_t> read_file(const std::filesystem::path& path);

// How many decodes these decoders have handed to a codec library so far: a picture they refuse
// from its header alone never gets that far.
uint64_t library_decodes();

std::optional<DecodedImage> decode_png(std::span<const uint8_t> bytes);
std::optional<DecodedImage> decode_webp(std::span<const uint8_t> bytes);

struct DecodedJpeg {
  DecodedImage image;  // opaque BGRA
  // Quantisation tables 0 (luminance) and 1 (chrominance) in natural (row-major) order.
  std::array<uint16_t, 64> luma_quant{};
  std::array<uint16_t, 64> chroma_quant{};
  // bits[1..16] of the DC and AC Huffman tables 0 and 1.
  std::array<uint8_t, 16> dc_bits[2]{};
  std::array<uint8_t, 16> ac_bits[2]{};
  int components = 0;
  int h_samp[3]{};
  int v_samp[3]{};
  bool jfif = false;
  bool progressive = false;
  bool ycbcr = false;
};
std::optional<DecodedJpeg> decode_jpeg(std::span<const uint8_t> bytes);

struct GifFrameInfo {
  DecodedImage image;    // the frame's own pixels; the transparent entry gives alpha 0
  int delay_cs = -1;     // from the graphic control extension, -1 when there is none
  int transparent = -1;  // transparent palette index, -1 when none
  bool local_color_map = false;
  int left = 0, top = 0;
};
struct DecodedGif {
  uint32_t width = 0, height = 0;
  bool global_color_map = false;
  int loop_count = -1;  // from the NETSCAPE2.0 extension, -1 when there is none
  std::string version;  // "89a" or "87a"
  std::vector<GifFrameInfo> frames;
};
std::optional<DecodedGif> decode_gif(std::span<const uint8_t> bytes);

}  // namespace vexil_app::testing
